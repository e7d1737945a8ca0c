#pragma once

#include "app/UI/Kit/MetricChartLayout.h"
#include "app/UI/Kit/SeriesPlot.h"

#include <QList>
#include <QPalette>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace orvalis {

// A metric's chart: area and monotone line on a fixed scale, a trailing value axis, time labels
// below and, for `hover`, a dashed rule, a dot and a tooltip kept inside the chart.
void paintMetricChart(QPainter& painter, const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                      const std::optional<HistoryPoint>& hover, const QPalette& palette);

class MetricChart : public QWidget {
public:
    MetricChart(QList<HistoryPoint> points, Metric metric, qreal height, QWidget* parent = nullptr);

    // New points keep the readout: it follows the pointer, not the data.
    void setPoints(const QList<HistoryPoint>& points);
    const QList<HistoryPoint>& points() const { return points_; }
    Metric metric() const { return metric_; }
    const std::optional<HistoryPoint>& hover() const { return hover_; }
    // The layout for the current size and points, made once per change of either.
    const MetricChartLayout& layoutForSize() const;
    // The series as the chart keeps it between passes.
    const SeriesPlot& plot() const { return plot_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QList<HistoryPoint> points_;
    Metric metric_;
    qreal height_;
    std::optional<HistoryPoint> hover_;
    mutable std::optional<MetricChartLayout> layout_;
    mutable QSize layoutSize_;
    SeriesPlot plot_;
};

} // namespace orvalis

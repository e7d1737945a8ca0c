#pragma once

#include "app/UI/Kit/ChartAxisText.h"
#include "app/UI/Kit/MetricChartLayout.h"

#include <QList>
#include <QPalette>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace orvalis {

struct ChartBackdrop;

// A metric's chart: area and monotone line on a fixed scale, a trailing value axis, time labels
// below and, for `hover`, a dashed rule, a dot and a tooltip kept inside the chart.
void paintMetricChart(QPainter& painter, const QRectF& rect, const QList<HistoryPoint>& points, Metric metric,
                      const std::optional<HistoryPoint>& hover, const QPalette& palette);
// The same with the layout of `rect` for these points already made, the time labels drawn
// through `axisText`. Axis rules and labels wholly outside `exposed` (the part the painter
// draws on; all of it when null) are left out.
void paintMetricChart(QPainter& painter, const QRectF& rect, const MetricChartLayout& layout,
                      const QList<HistoryPoint>& points, Metric metric, const std::optional<HistoryPoint>& hover,
                      const QPalette& palette, ChartAxisText& axisText, const QRectF& exposed = QRectF());

class MetricChart : public QWidget {
public:
    MetricChart(QList<HistoryPoint> points, Metric metric, qreal height, QWidget* parent = nullptr);
    ~MetricChart() override;

    // Takes over the filling of the backdrop installed on it (installBackdrop): the chart fills
    // its repaint with the backdrop's colour itself, and leaves out the pixels its series then
    // paints opaque, over that colour and the value axis's rules.
    void takeOverBackdrop();

    // New points keep the readout: it follows the pointer, not the data.
    void setPoints(const QList<HistoryPoint>& points);
    const QList<HistoryPoint>& points() const { return points_; }
    Metric metric() const { return metric_; }
    const std::optional<HistoryPoint>& hover() const { return hover_; }
    // The layout for the current size and points, made once per change of either.
    const MetricChartLayout& layoutForSize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The same, made from `previous` as far as it still holds.
    const MetricChartLayout& layoutForSize(const std::optional<MetricChartLayout>& previous) const;

    QList<HistoryPoint> points_;
    Metric metric_;
    qreal height_;
    std::optional<HistoryPoint> hover_;
    mutable std::optional<MetricChartLayout> layout_;
    mutable QSize layoutSize_;
    // Where the series lies in a layout: the rows it reaches, from the highest to the one below
    // the lowest, and whether its points follow one another strictly in time.
    struct Ink {
        int top = 0;
        int bottom = 0;
        bool inOrder = true;
    };
    static Ink inkOf(const MetricChartLayout& layout, const QList<HistoryPoint>& points);
    mutable Ink ink_; // in the layout last made
    ChartAxisText axisText_;
    std::unique_ptr<ChartBackdrop> backdrop_; // while it fills its own backdrop
};

} // namespace orvalis

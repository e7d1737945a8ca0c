#pragma once

#include "app/Core/History/HistoryPoint.h"
#include "app/UI/Kit/SeriesPlot.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QPainter;

namespace orvalis {

// A small trend line with a fading area, scaled from 0 to ChartMath::sparklineTop; no axes.
void paintSparkline(QPainter& painter, const QRectF& rect, const QList<HistoryPoint>& points, const QColor& color,
                    std::optional<double> maxValue);
// The same through `kept`, for a sparkline repainted on every pass.
void paintSparkline(QPainter& painter, const QRectF& rect, const QList<HistoryPoint>& points, const QColor& color,
                    std::optional<double> maxValue, SeriesPlot& kept);

// Whether `before` and `after` paint the same sparkline in the same frame, colour and scale,
// though their dates differ: both level at one value, two points at least in strict date order.
// Such a line and its area run straight across the whole frame, whatever the dates between.
bool sameLevelSparkline(const QList<HistoryPoint>& before, const QList<HistoryPoint>& after);

class Sparkline : public QWidget {
public:
    Sparkline(QList<HistoryPoint> points, QColor color, std::optional<double> maxValue, QWidget* parent = nullptr);

    void setPoints(const QList<HistoryPoint>& points);
    QSize sizeHint() const override { return QSize(54, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<HistoryPoint> points_;
    QColor color_;
    std::optional<double> maxValue_;
    SeriesPlot plot_;
};

} // namespace orvalis

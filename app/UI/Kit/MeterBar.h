#pragma once

#include <QColor>
#include <QWidget>

#include <optional>
#include <utility>

class QPainter;

namespace orvalis {

// Width of the fill in a track `width` wide and `height` high: none for a fraction of 0 or
// below (or not a number), at least a dot as wide as the bar is high, never past the track.
std::optional<qreal> meterFillWidth(double fraction, qreal width, qreal height);

// The columns, from the bar's left edge, whose pixels may differ between a bar `width` wide and
// `height` high filled to `from` and one filled to `to`; none when the two fill alike.
std::optional<std::pair<qreal, qreal>> meterChangedColumns(double from, double to, qreal width, qreal height);

void paintMeterBar(QPainter& painter, const QRectF& rect, double fraction, const QColor& color,
                   const QPalette& palette);
// With the track's colour as the palette gives it (Style::meterTrack), for a caller painting many.
void paintMeterBar(QPainter& painter, const QRectF& rect, double fraction, const QColor& color,
                   const QColor& trackColor);

// A capsule filled to a fraction.
class MeterBar : public QWidget {
public:
    MeterBar(double fraction, QColor color, qreal height, QWidget* parent = nullptr);

    void setFraction(double fraction);
    void setColor(const QColor& color);
    double fraction() const { return fraction_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
    QColor color_;
    qreal height_;
};

} // namespace orvalis

#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class QRegion;

namespace orvalis {

// Proportional capsules in a 12-px track with a legend underneath.
class SegmentBar : public QWidget {
public:
    // Identified by its label, so labels within one bar are distinct.
    struct Segment {
        QString label; // verbatim
        double value = 0;
        QColor color;
        bool operator==(const Segment&) const = default;
    };

    explicit SegmentBar(QList<Segment> segments = {}, std::optional<double> total = std::nullopt,
                        QWidget* parent = nullptr);

    void setSegments(const QList<Segment>& segments, std::optional<double> total = std::nullopt);
    const QList<Segment>& segments() const { return segments_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Segment> segments_;
    std::optional<double> total_;
};

// `total` when given, else the sum of the values; values that are not finite count as 0.
double segmentEffectiveTotal(const QList<SegmentBar::Segment>& segments, std::optional<double> total);
// Capsule widths in a track `width` wide: each gives up the 3-px gap that follows it, so a
// capsule ends where its share of the width ends. The divisor is never below 1; a larger sum
// than the total runs past the track, unclipped.
QList<qreal> segmentCapsuleWidths(const QList<SegmentBar::Segment>& segments, std::optional<double> total,
                                  qreal width);

void paintSegmentBar(QPainter& painter, const QRectF& rect, const QList<SegmentBar::Segment>& segments,
                     std::optional<double> total, const QPalette& palette);
// The bar's two parts, for a caller that repaints one alone: the track with its capsules along
// the top of `rect`, and the legend under it.
void paintSegmentTrack(QPainter& painter, const QRectF& rect, const QList<SegmentBar::Segment>& segments,
                       std::optional<double> total, const QPalette& palette);
// `exposed`, when given, is what the paint under way covers: legend entries outside it are skipped.
void paintSegmentLegend(QPainter& painter, const QRectF& rect, const QList<SegmentBar::Segment>& segments,
                        const QPalette& palette, const QRegion* exposed = nullptr);
// The pixels each legend entry may touch (its dot and its label) under a bar drawn in `rect`.
QList<QRect> segmentLegendPixels(const QRectF& rect, const QList<SegmentBar::Segment>& segments);
qreal segmentBarHeight();
// The track's height, where the legend's room starts.
qreal segmentTrackHeight();

} // namespace orvalis

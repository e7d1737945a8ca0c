/*
 * Draws the proportional bar in two parts. segmentCapsuleWidths turns values into widths against
 * the effective total, and paintSegmentTrack lays the capsules left to right in the rounded track,
 * with a gap after each. paintSegmentLegend draws a dot and a label per segment beneath the track.
 * legendPlaces is the one layout shared by the legend painter and segmentLegendPixels, so the
 * pixels reported for a partial repaint match what is drawn. The SegmentBar widget keeps the
 * segments and the optional total, repaints only when either changes, and paints both parts across
 * its whole rect.
 */
#include "app/UI/Kit/SegmentBar.h"

#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace orvalis {
namespace {

double finiteOrZero(double value)
{
    // A NaN or infinite value counts as 0, so one bad reading cannot turn the whole sum or every
    // width into NaN.
    return std::isfinite(value) ? value : 0;
}

QFont legendFont()
{
    return Typography::font(Typography::TextStyle::callout);
}

} // namespace

double segmentEffectiveTotal(const QList<SegmentBar::Segment>& segments, std::optional<double> total)
{
    // An explicit total is used as given, even when it is below the sum of the values.
    if (total) return *total;
    double sum = 0;
    for (const auto& segment : segments) sum += finiteOrZero(segment.value);
    return sum;
}

QList<qreal> segmentCapsuleWidths(const QList<SegmentBar::Segment>& segments, std::optional<double> total,
                                  qreal width)
{
    // A divisor of at least 1 keeps an all-zero bar from dividing by zero; its capsules come out
    // at minus the gap and are clamped to 0. Example with values 30 and 70, width 200 and no
    // total: the divisor is 100, the widths are 60 and 140 less the gap, and the second capsule
    // starts at 60, where the first share ends.
    const double divisor = qMax(1.0, segmentEffectiveTotal(segments, total));
    QList<qreal> widths;
    widths.reserve(segments.size());
    for (const auto& segment : segments) {
        const double share = finiteOrZero(segment.value) * width / divisor - Style::Size::segmentGap;
        // A non-finite total makes the share NaN or infinite; such a capsule draws nothing.
        widths.append(std::isfinite(share) ? qMax(0.0, share) : 0.0);
    }
    return widths;
}

qreal segmentBarHeight()
{
    // The fixed height is the track, the spacing, and one legend line rounded up to whole pixels.
    return Style::Size::segmentBarHeight + Style::Size::segmentLegendSpacing
           + std::ceil(QFontMetricsF(legendFont()).height());
}

qreal segmentTrackHeight()
{
    return Style::Size::segmentBarHeight;
}

void paintSegmentTrack(QPainter& painter, const QRectF& rect, const QList<SegmentBar::Segment>& segments,
                       std::optional<double> total, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal barHeight = Style::Size::segmentBarHeight;
    const qreal radius = barHeight / 2;
    // The track takes only the top bar-height of `rect`; the legend uses the room below it.
    const QRectF track(rect.left(), rect.top(), rect.width(), barHeight);
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, radius, radius);
    painter.fillPath(trackShape, Style::tertiaryFill(palette));

    const QList<qreal> widths = segmentCapsuleWidths(segments, total, rect.width());
    qreal x = rect.left();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // A zero-width capsule is not drawn, but x still advances by its gap, so later capsules
        // stay at their cumulative share.
        if (widths[i] > 0) {
            const QRectF capsule(x, track.top(), widths[i], barHeight);
            QPainterPath shape;
            // The corner radius is capped at half the width, so a capsule narrower than the bar is
            // tall still gets a valid rounded rect.
            const qreal r = qMin(radius, widths[i] / 2);
            shape.addRoundedRect(capsule, r, r);
            fillGradientShape(painter, shape, capsule, segments[i].color);
        }
        x += widths[i] + Style::Size::segmentGap;
    }
    painter.restore();
}

namespace {

// Room around a legend entry for ink that reaches past its dot and its text.
constexpr int legendInkMargin = 2;

struct LegendPlace {
    QRectF dot;
    QRectF text;
};

// Where each entry's dot and text go, left to right under the track.
QList<LegendPlace> legendPlaces(const QRectF& rect, const QList<SegmentBar::Segment>& segments, const QFont& font)
{
    const qreal legendTop = rect.top() + Style::Size::segmentBarHeight + Style::Size::segmentLegendSpacing;
    const qreal lineHeight = QFontMetricsF(font).height();
    const qreal dot = Style::Size::legendDot;
    QList<LegendPlace> places;
    places.reserve(segments.size());
    qreal x = rect.left();
    for (const auto& segment : segments) {
        LegendPlace place;
        // The dot is centred vertically on the label's line.
        place.dot = QRectF(x, legendTop + (lineHeight - dot) / 2, dot, dot);
        x += dot + Style::Size::legendDotSpacing;
        const qreal textWidth = PaintCache::horizontalAdvance(font, segment.label);
        // Entries run in a single row with no wrapping, each advancing x past its text and the
        // entry spacing.
        place.text = QRectF(x, legendTop, textWidth + 1, lineHeight);
        x += textWidth + Style::Size::legendEntrySpacing;
        places.append(place);
    }
    return places;
}

QRect legendPixels(const LegendPlace& place)
{
    // The union of dot and text, rounded out to whole pixels and grown by the ink margin on every
    // side.
    return (place.dot | place.text).toAlignedRect().adjusted(-legendInkMargin, -legendInkMargin, legendInkMargin,
                                                             legendInkMargin);
}

} // namespace

QList<QRect> segmentLegendPixels(const QRectF& rect, const QList<SegmentBar::Segment>& segments)
{
    QList<QRect> pixels;
    pixels.reserve(segments.size());
    // Uses the same font as paintSegmentLegend, so these rects are the ones that painter tests
    // against `exposed`.
    for (const LegendPlace& place : legendPlaces(rect, segments, legendFont())) pixels.append(legendPixels(place));
    return pixels;
}

void paintSegmentLegend(QPainter& painter, const QRectF& rect, const QList<SegmentBar::Segment>& segments,
                        const QPalette& palette, const QRegion* exposed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = legendFont();
    painter.setFont(font);
    const QList<LegendPlace> places = legendPlaces(rect, segments, font);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const LegendPlace& place = places[i];
        // An entry whose padded pixels miss the exposed region is skipped entirely: its dot and
        // its text.
        if (exposed && !exposed->intersects(legendPixels(place))) continue;
        // The pen is reset for each entry because the previous entry left the text pen set.
        painter.setPen(Qt::NoPen);
        painter.setBrush(segments[i].color);
        painter.drawEllipse(place.dot);
        painter.setPen(Style::secondaryText(palette));
        painter.drawText(place.text, int(Qt::AlignLeft | Qt::AlignVCenter), segments[i].label);
    }
    painter.restore();
}

void paintSegmentBar(QPainter& painter, const QRectF& rect, const QList<SegmentBar::Segment>& segments,
                     std::optional<double> total, const QPalette& palette)
{
    paintSegmentTrack(painter, rect, segments, total, palette);
    paintSegmentLegend(painter, rect, segments, palette);
}

SegmentBar::SegmentBar(QList<Segment> segments, std::optional<double> total, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), total_(total)
{
    // Takes any offered width, but its height stays at the size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentBar::setSegments(const QList<Segment>& segments, std::optional<double> total)
{
    // The defaulted == compares label, value and colour. A segment holding NaN never compares
    // equal, so it always repaints.
    if (segments == segments_ && total == total_) return;
    segments_ = segments;
    total_ = total;
    update();
}

QSize SegmentBar::sizeHint() const
{
    return QSize(200, int(segmentBarHeight()));
}

void SegmentBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSegmentBar(painter, QRectF(rect()), segments_, total_, palette());
}

} // namespace orvalis

#include "app/UI/Kit/SegmentBar.h"

#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvalis {
namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

QFont legendFont()
{
    return Typography::font(Typography::TextStyle::callout);
}

} // namespace

double segmentEffectiveTotal(const QList<SegmentBar::Segment>& segments, std::optional<double> total)
{
    if (total) return *total;
    double sum = 0;
    for (const auto& segment : segments) sum += finiteOrZero(segment.value);
    return sum;
}

QList<qreal> segmentCapsuleWidths(const QList<SegmentBar::Segment>& segments, std::optional<double> total,
                                  qreal width)
{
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
    const QRectF track(rect.left(), rect.top(), rect.width(), barHeight);
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, radius, radius);
    painter.fillPath(trackShape, Style::tertiaryFill(palette));

    const QList<qreal> widths = segmentCapsuleWidths(segments, total, rect.width());
    qreal x = rect.left();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (widths[i] > 0) {
            const QRectF capsule(x, track.top(), widths[i], barHeight);
            QPainterPath shape;
            const qreal r = qMin(radius, widths[i] / 2);
            shape.addRoundedRect(capsule, r, r);
            fillGradientShape(painter, shape, capsule, segments[i].color);
        }
        x += widths[i] + Style::Size::segmentGap;
    }
    painter.restore();
}

void paintSegmentLegend(QPainter& painter, const QRectF& rect, const QList<SegmentBar::Segment>& segments,
                        const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = legendFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const qreal legendTop = rect.top() + Style::Size::segmentBarHeight + Style::Size::segmentLegendSpacing;
    const qreal lineHeight = metrics.height();
    qreal x = rect.left();
    for (const auto& segment : segments) {
        const qreal dot = Style::Size::legendDot;
        painter.setPen(Qt::NoPen);
        painter.setBrush(segment.color);
        painter.drawEllipse(QRectF(x, legendTop + (lineHeight - dot) / 2, dot, dot));
        x += dot + Style::Size::legendDotSpacing;
        const qreal textWidth = PaintCache::horizontalAdvance(font, segment.label);
        painter.setPen(Style::secondaryText(palette));
        PaintCache::drawText(painter, QRectF(x, legendTop, textWidth + 1, lineHeight), int(Qt::AlignLeft | Qt::AlignVCenter),
                             segment.label);
        x += textWidth + Style::Size::legendEntrySpacing;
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
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentBar::setSegments(const QList<Segment>& segments, std::optional<double> total)
{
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

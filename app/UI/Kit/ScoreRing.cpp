#include "app/UI/Kit/ScoreRing.h"

#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace orvalis {
namespace {

constexpr int springMilliseconds = 800;
constexpr qreal labelScale = 3.4;
constexpr qreal shadowRadiusScale = 0.6;
// Room between the digits and the inner edge of the line, as a share of the line width.
constexpr qreal labelClearance = 0.3;

// Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock.
int sixteenths(qreal degrees)
{
    return int(std::lround(degrees * 16));
}

// Draws an arc of `ring` as drawArc does with a round-capped pen of `width` and `brush`, as a
// filled outline: a pen's stroker costs several times the fill, and the ring redraws every frame
// while its score animates.
void fillArc(QPainter& painter, const QRectF& ring, qreal startDegrees, qreal spanDegrees, qreal width,
             const QBrush& brush)
{
    QPainterPath arc;
    arc.arcMoveTo(ring, startDegrees);
    arc.arcTo(ring, startDegrees, spanDegrees);
    const QPolygonF line = flattenedFor(painter, arc);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPolygon(roundLineOutline(line, width), Qt::WindingFill);
    painter.restore();
}

} // namespace

qreal scoreRingArcFraction(qreal score)
{
    if (!std::isfinite(score)) return 0.001;
    return qBound(0.001, score / 100, 1.0);
}

ScoreRingLayout scoreRingLayout(const QRectF& square, qreal lineWidth, const QString& label)
{
    ScoreRingLayout layout;
    const qreal side = qMin(square.width(), square.height());
    const qreal inset = lineWidth / 2 + shadowRadiusScale * lineWidth;
    const qreal diameter = qMax<qreal>(0, side - 2 * inset);
    layout.circle = QRectF(square.center().x() - diameter / 2, square.center().y() - diameter / 2, diameter, diameter);
    if (label.isEmpty()) return layout; // a ring without a label: nothing to fit

    // The digits' own box, not the line's, has to fit: every corner inside the inner edge.
    const qreal inner = qMax<qreal>(0, diameter / 2 - lineWidth / 2 - labelClearance * lineWidth);
    int pixels = qMax(1, qRound(labelScale * lineWidth));
    QRectF ink;
    for (;; --pixels) {
        layout.labelFont = Typography::font(pixels, QFont::Bold);
        ink = QFontMetricsF(layout.labelFont).tightBoundingRect(label);
        if (pixels == 1 || std::hypot(ink.width(), ink.height()) / 2 <= inner) break;
    }
    // Drawn so the digits, not the line box, sit in the middle of the ring.
    const QPointF centre = layout.circle.center();
    layout.labelOrigin = QPointF(centre.x() - ink.center().x(), centre.y() - ink.center().y());
    layout.labelBounds = ink.translated(layout.labelOrigin);
    return layout;
}

void paintScoreRing(QPainter& painter, const QRectF& square, qreal score, int colourScore, qreal lineWidth,
                    bool showsLabel, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QString label = showsLabel ? QString::number(colourScore) : QString();
    const ScoreRingLayout layout = scoreRingLayout(square, lineWidth, label);
    const QRectF& ring = layout.circle;
    const QColor colour = Style::color(Style::scoreColor(colourScore), palette);

    // The track never changes: it comes from the paint cache.
    const QColor trackColour = Style::tertiaryFill(palette);
    const qreal trackInset = -lineWidth / 2;
    PaintCache::paint(painter, ring.adjusted(trackInset, trackInset, -trackInset, -trackInset),
                      QStringLiteral("ringTrack|%1|%2").arg(lineWidth).arg(trackColour.rgba()),
                      [&](QPainter& canvas, const QRectF& bounds) {
                          canvas.setPen(QPen(trackColour, lineWidth));
                          canvas.setBrush(Qt::NoBrush);
                          canvas.drawEllipse(bounds.adjusted(-trackInset, -trackInset, trackInset, trackInset));
                      });

    const qreal fraction = scoreRingArcFraction(score);
    // Qt measures arcs in sixteenths of a degree; the arc keeps that step.
    const qreal start = sixteenths(90) / 16.0;
    const qreal span = -sixteenths(360 * fraction) / 16.0; // negative: clockwise

    // A soft shadow in the arc's colour: stacked wider, fainter strokes whose opacity adds up
    // towards the arc, fading out over the shadow radius.
    const qreal shadowRadius = shadowRadiusScale * lineWidth;
    constexpr int shadowSteps = 6;
    for (int step = shadowSteps; step >= 1; --step) {
        fillArc(painter, ring, start, span, lineWidth + 2 * shadowRadius * step / shadowSteps,
                Style::withOpacity(colour, Style::Opacity::ringShadow / (2 * shadowSteps)));
    }

    // The gradient runs counter-clockwise in Qt; map it so it grows clockwise from the top and
    // spans exactly the visible arc.
    QConicalGradient gradient(ring.center(), 90);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1 - fraction, colour);
    gradient.setColorAt(1, Style::withOpacity(colour, Style::Opacity::ringArcStart));
    fillArc(painter, ring, start, span, lineWidth, QBrush(gradient));

    if (showsLabel) {
        painter.setFont(layout.labelFont);
        painter.setPen(Style::primaryText(palette));
        painter.drawText(layout.labelOrigin, label);
    }
    painter.restore();
}

ScoreRing::ScoreRing(int score, qreal lineWidth, bool showsLabel, QWidget* parent)
    : QWidget(parent),
      score_(score),
      displayed_(score),
      lineWidth_(lineWidth),
      showsLabel_(showsLabel),
      animation_(new QVariantAnimation(this))
{
    animation_->setDuration(springMilliseconds);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        displayed_ = value.toDouble();
        update();
    });
}

void ScoreRing::setScore(int score)
{
    if (score == score_) return;
    score_ = score;
    animation_->stop();
    if (!Animations::enabled()) {
        displayed_ = score;
        update();
        return;
    }
    animation_->setStartValue(displayed_);
    animation_->setEndValue(qreal(score));
    animation_->start();
}

QSize ScoreRing::sizeHint() const
{
    const int side = qCeil(8 * lineWidth_);
    return QSize(side, side);
}

void ScoreRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintScoreRing(painter, QRectF(rect()), displayed_, score_, lineWidth_, showsLabel_, palette());
}

} // namespace orvalis

#include "app/UI/Kit/ScoreRing.h"

#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/RingRaster.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace orvalis {
namespace {

constexpr int springMilliseconds = 800;
constexpr qreal labelScale = 3.4;
constexpr qreal shadowRadiusScale = 0.6;
// Room between the digits and the inner edge of the line, as a share of the line width.
constexpr qreal labelClearance = 0.3;
// The least an animation frame moves the arc's end by, in device pixels.
constexpr qreal minimumFrameStep = 0.25;

// Qt measures arcs in sixteenths of a degree; the arc keeps that step.
int sixteenths(qreal degrees)
{
    return int(std::lround(degrees * 16));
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
    layout.circle =
        QRectF(square.center().x() - diameter / 2, square.center().y() - diameter / 2, diameter, diameter);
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
    const QString label = showsLabel ? QString::number(colourScore) : QString();
    paintScoreRing(painter, scoreRingLayout(square, lineWidth, label), score, colourScore, lineWidth, label,
                   palette);
}

void paintScoreRing(QPainter& painter, const ScoreRingLayout& layout, qreal score, int colourScore,
                    qreal lineWidth, const QString& label, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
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
                          canvas.drawEllipse(
                              bounds.adjusted(-trackInset, -trackInset, trackInset, trackInset));
                      });

    // A soft shadow in the arc's colour: stacked wider, fainter arcs whose opacity adds up
    // towards the arc, fading out over the shadow radius. The arc's colour grows clockwise from
    // the top, from faint to full at its end.
    constexpr int shadowSteps = 6;
    RingRaster::Arc arc;
    arc.circle = ring;
    arc.spanDegrees = sixteenths(360 * scoreRingArcFraction(score)) / 16.0;
    arc.lineWidth = lineWidth;
    arc.startColour = Style::withOpacity(colour, Style::Opacity::ringArcStart);
    arc.endColour = colour;
    arc.shadowLayers = shadowSteps;
    arc.shadowRadius = shadowRadiusScale * lineWidth;
    arc.shadowColour = Style::withOpacity(colour, Style::Opacity::ringShadow / (2 * shadowSteps));
    if (!RingRaster::paint(painter, arc)) RingRaster::paintWithQt(painter, arc);

    if (!label.isEmpty()) {
        painter.setFont(layout.labelFont);
        painter.setPen(Style::primaryText(palette));
        painter.drawText(layout.labelOrigin, label);
    }
    painter.restore();
}

ScoreRing::ScoreRing(int score, qreal lineWidth, bool showsLabel, QWidget* parent)
    : QWidget(parent), score_(score), displayed_(score), lineWidth_(lineWidth), showsLabel_(showsLabel),
      animation_(new QVariantAnimation(this))
{
    animation_->setDuration(springMilliseconds);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { showFrame(value.toDouble(), false); });
    connect(animation_, &QVariantAnimation::finished, this, [this] { showFrame(score_, true); });
}

void ScoreRing::showFrame(qreal value, bool last)
{
    if (value == displayed_) return;
    const qreal radius = layout().circle.width() / 2;
    const qreal moved = std::abs(scoreRingArcFraction(value) - scoreRingArcFraction(displayed_)) * 2 * M_PI *
                        radius * devicePixelRatioF();
    if (!last && moved < minimumFrameStep) return;
    displayed_ = value;
    update(arcArea());
}

QString ScoreRing::label() const
{
    return showsLabel_ ? QString::number(score_) : QString();
}

const ScoreRingLayout& ScoreRing::layout()
{
    const QString shown = label();
    if (!hasLayout_ || layoutSize_ != size() || layoutLabel_ != shown) {
        // Fitting the label measures it at falling sizes: once per size and score, not per frame.
        layout_ = scoreRingLayout(QRectF(rect()), lineWidth_, shown);
        layoutSize_ = size();
        layoutLabel_ = shown;
        hasLayout_ = true;
    }
    return layout_;
}

QRegion ScoreRing::arcArea()
{
    // The largest square inside the shadow's inner edge, less a pixel for its antialiasing.
    const ScoreRingLayout& ring = layout();
    const qreal inner = ring.circle.width() / 2 - lineWidth_ / 2 - shadowRadiusScale * lineWidth_ - 1;
    if (inner <= 0) return QRegion(rect());
    const qreal half = inner / M_SQRT2;
    const QPointF centre = ring.circle.center();
    const QRect middle = QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half)
                             .toAlignedRect()
                             .adjusted(1, 1, -1, -1);
    return QRegion(rect()).subtracted(QRegion(middle));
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
    // The label and the arc's colour follow the new score at once; the frames move the arc.
    update();
    animation_->setStartValue(displayed_);
    animation_->setEndValue(qreal(score));
    animation_->start();
}

QSize ScoreRing::sizeHint() const
{
    const int side = qCeil(8 * lineWidth_);
    return QSize(side, side);
}

void ScoreRing::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const ScoreRingLayout& ring = layout();
    // An animation frame leaves the label's middle alone.
    const bool labelShown =
        event->region().intersects(ring.labelBounds.toAlignedRect().adjusted(-2, -2, 2, 2));
    paintScoreRing(painter, ring, displayed_, score_, lineWidth_, labelShown ? layoutLabel_ : QString(),
                   palette());
}

} // namespace orvalis

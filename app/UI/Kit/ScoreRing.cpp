#include "app/UI/Kit/ScoreRing.h"

#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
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
    const QTransform device = painter.deviceTransform();
    const qreal ratio = device.m11();
    // Animation frames, the arc short of the score it is labelled with, are painted straight: each
    // is shown once.
    if (score != colourScore || device.type() > QTransform::TxScale || !(ratio > 0) || ratio != device.m22()
        || square.isEmpty() || square.width() * ratio > 4096 || square.height() * ratio > 4096) {
        paintScoreRing(painter, scoreRingLayout(square, lineWidth, label), score, colourScore, lineWidth, label,
                       palette);
        return;
    }
    // The picture starts on the device pixel under the square's corner and keeps the corner's
    // place within that pixel, so it lands where a ring painted straight would.
    const QPointF corner = device.map(square.topLeft());
    const QPoint whole(qFloor(corner.x()), qFloor(corner.y()));
    const QPointF within = corner - QPointF(whole);
    const QColor colour = Style::color(Style::scoreColor(colourScore), palette);
    const QString key = QStringLiteral("scoreRing|%1|%2|%3|%4x%5@%6|%7,%8|%9|%10|%11")
                            .arg(score, 0, 'g', 17)
                            .arg(label)
                            .arg(lineWidth)
                            .arg(square.width())
                            .arg(square.height())
                            .arg(ratio)
                            .arg(qRound(within.x() * 64))
                            .arg(qRound(within.y() * 64))
                            .arg(colour.rgba())
                            .arg(Style::tertiaryFill(palette).rgba())
                            .arg(Style::primaryText(palette).rgba());
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(qCeil(within.x() + square.width() * ratio), qCeil(within.y() + square.height() * ratio));
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter canvas(&picture);
        canvas.translate(within / ratio);
        paintScoreRing(canvas, scoreRingLayout(QRectF(QPointF(0, 0), square.size()), lineWidth, label), score,
                       colourScore, lineWidth, label, palette);
        canvas.end();
        QPixmapCache::insert(key, picture);
    }
    painter.drawPixmap(device.inverted().map(QPointF(whole)), picture);
}

void paintScoreRing(QPainter& painter, const ScoreRingLayout& layout, qreal score, int colourScore,
                    qreal lineWidth, const QString& label, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF& ring = layout.circle;
    const QColor colour = Style::color(Style::scoreColor(colourScore), palette);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Style::tertiaryFill(palette), lineWidth));
    painter.drawEllipse(ring);

    // Clockwise from the top; Qt measures arcs counter-clockwise from three o'clock.
    const qreal span = std::min<qreal>(sixteenths(360 * scoreRingArcFraction(score)) / 16.0, 360);
    QPainterPath arc;
    arc.arcMoveTo(ring, 90);
    arc.arcTo(ring, 90, -span);
    // A soft shadow in the arc's colour: stacked wider, fainter arcs whose opacity adds up
    // towards the arc, fading out over the shadow radius.
    constexpr int shadowSteps = 6;
    const QColor shadow = Style::withOpacity(colour, Style::Opacity::ringShadow / (2 * shadowSteps));
    for (int step = shadowSteps; step >= 1; --step) {
        const qreal width = lineWidth + 2 * shadowRadiusScale * lineWidth * step / shadowSteps;
        painter.strokePath(arc, QPen(shadow, width, Qt::SolidLine, Qt::RoundCap));
    }
    // The arc's colour grows clockwise from the top, from faint to full at its end. Qt's conical
    // gradient runs counter-clockwise from its angle.
    QConicalGradient fade(ring.center(), 90);
    fade.setColorAt(0, colour);
    fade.setColorAt(1 - span / 360, colour);
    fade.setColorAt(1, Style::withOpacity(colour, Style::Opacity::ringArcStart));
    painter.strokePath(arc, QPen(QBrush(fade), lineWidth, Qt::SolidLine, Qt::RoundCap));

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
    const qreal radius = scoreRingLayout(QRectF(rect()), lineWidth_, QString()).circle.width() / 2;
    const qreal moved = std::abs(scoreRingArcFraction(value) - scoreRingArcFraction(displayed_)) * 2 * M_PI *
                        radius * devicePixelRatioF();
    if (!last && moved < minimumFrameStep) return;
    displayed_ = value;
    update();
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

void ScoreRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintScoreRing(painter, QRectF(rect()), displayed_, score_, lineWidth_, showsLabel_, palette());
}

} // namespace orvalis

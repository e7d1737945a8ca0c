#include "app/UI/Kit/ScoreRing.h"

#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QConicalGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace orvalis {
namespace {

constexpr int springMilliseconds = 800;
constexpr qreal labelScale = 3.4;
constexpr qreal shadowRadiusScale = 0.6;

// Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock.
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

void paintScoreRing(QPainter& painter, const QRectF& square, qreal score, int colourScore, qreal lineWidth,
                    bool showsLabel, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(square.width(), square.height());
    const QRectF box(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
    const QRectF ring = box.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const QColor colour = Style::color(Style::scoreColor(colourScore), palette);

    QPen track(Style::tertiaryFill(palette), lineWidth);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);

    const qreal fraction = scoreRingArcFraction(score);
    const int start = sixteenths(90);
    const int span = -sixteenths(360 * fraction); // negative: clockwise

    // A soft shadow in the arc's colour: stacked wider, fainter strokes whose opacity adds up
    // towards the arc, fading out over the shadow radius.
    const qreal shadowRadius = shadowRadiusScale * lineWidth;
    constexpr int shadowSteps = 6;
    for (int step = shadowSteps; step >= 1; --step) {
        QPen shadow(Style::withOpacity(colour, Style::Opacity::ringShadow / (2 * shadowSteps)),
                    lineWidth + 2 * shadowRadius * step / shadowSteps);
        shadow.setCapStyle(Qt::RoundCap);
        painter.setPen(shadow);
        painter.drawArc(ring, start, span);
    }

    // The gradient runs counter-clockwise in Qt; map it so it grows clockwise from the top and
    // spans exactly the visible arc.
    QConicalGradient gradient(ring.center(), 90);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1 - fraction, colour);
    gradient.setColorAt(1, Style::withOpacity(colour, Style::Opacity::ringArcStart));
    QPen arc(QBrush(gradient), lineWidth);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(ring, start, span);

    if (showsLabel) {
        painter.setFont(Typography::font(labelScale * lineWidth, QFont::Bold));
        painter.setPen(Style::primaryText(palette));
        painter.drawText(box, Qt::AlignCenter, QString::number(colourScore));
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

#include "app/UI/Kit/RingRaster.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvalis {
namespace {

const QColor green(52, 199, 89);

QImage canvas(qreal ratio, int side = 170)
{
    QImage image((QSizeF(side, side) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// A ring as the score ring draws it: a line `width` wide around `circle`, its colour fading in
// from the top, over six shadow layers reaching 0.6 of the width beyond it.
RingRaster::Arc ring(const QRectF& circle, qreal width, qreal spanDegrees, const QColor& colour = green)
{
    RingRaster::Arc arc;
    arc.circle = circle;
    arc.spanDegrees = spanDegrees;
    arc.lineWidth = width;
    arc.startColour = QColor(colour.red(), colour.green(), colour.blue(), 140);
    arc.endColour = colour;
    arc.shadowLayers = 6;
    arc.shadowRadius = 0.6 * width;
    arc.shadowColour = QColor(colour.red(), colour.green(), colour.blue(), 10);
    return arc;
}

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QImage rendered(const RingRaster::Arc& arc, qreal ratio, QPointF shift = {}, bool* rasterised = nullptr)
{
    QImage image = canvas(ratio);
    QPainter painter(&image);
    painter.translate(shift);
    const bool drawn = RingRaster::paint(painter, arc);
    if (rasterised) *rasterised = drawn;
    return image;
}

TEST(RingRaster, DrawsWhatQtDrawsForTheSameArc)
{
    // The overview's ring and the popover's, from a dot to the whole circle; 0.375° is the
    // least the score ring draws.
    const std::pair<QRectF, qreal> rings[] = {{QRectF(25.4, 25.4, 119.2, 119.2), 14}, {QRectF(20, 20, 40.4, 40.4), 6}};
    for (const auto& [circle, width] : rings) {
        for (const qreal span : {0.375, 90.0, 180.0, 356.4, 360.0}) {
            for (const qreal ratio : {1.0, 1.25, 2.0}) {
                for (const QPointF shift : {QPointF(0, 0), QPointF(0.3, 0.6)}) {
                    const RingRaster::Arc arc = ring(circle, width, span);
                    bool rasterised = false;
                    const QImage ours = rendered(arc, ratio, shift, &rasterised);
                    QImage theirs = canvas(ratio);
                    {
                        QPainter painter(&theirs);
                        painter.translate(shift);
                        RingRaster::paintWithQt(painter, arc);
                    }
                    const auto where = [&, width = width] {
                        return "width " + std::to_string(width) + ", " + std::to_string(span) + "° at "
                               + std::to_string(ratio) + "x, shifted " + std::to_string(shift.x());
                    };
                    ASSERT_TRUE(rasterised) << where();
                    // Edge pixels may be shaded a little differently (Qt fills a polygon along
                    // the flattened arc, its round ends a little inside the circle); a gap, a
                    // missing end or layer or a wrong colour shows in many pixels and in the
                    // mean.
                    qint64 painted = 0;
                    qint64 off = 0;
                    qint64 total = 0;
                    int worst = 0;
                    for (int y = 0; y < ours.height(); ++y) {
                        for (int x = 0; x < ours.width(); ++x) {
                            const int d = channelDifference(ours.pixel(x, y), theirs.pixel(x, y));
                            painted += qAlpha(theirs.pixel(x, y)) > 0;
                            off += d > 24;
                            worst = std::max(worst, d);
                            total += d;
                        }
                    }
                    EXPECT_GT(painted, 0) << where();
                    EXPECT_LE(off, painted / 25) << where();
                    EXPECT_LE(worst, 100) << where();
                    EXPECT_LT(double(total) / painted, 3.0) << where();
                }
            }
        }
    }
}

TEST(RingRaster, NothingIsDrawnOutsideTheRingsBox)
{
    const QRectF circle(30.3, 31.7, 100, 100);
    // The line's half width and the shadow's reach around the circle.
    const QRectF box = circle.adjusted(-7 - 8.4, -7 - 8.4, 7 + 8.4, 7 + 8.4);
    for (const qreal span : {0.375, 200.0, 360.0}) {
        for (const qreal ratio : {1.0, 1.25, 2.0}) {
            const QImage image = rendered(ring(circle, 14, span), ratio);
            // Pixels the box reaches into may be partly covered; none beyond them.
            const QRect inside = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect();
            qint64 within = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (inside.contains(x, y)) within += qAlpha(image.pixel(x, y)) > 0;
                    else ASSERT_EQ(image.pixel(x, y), 0u) << x << "," << y << ", " << span << "° at " << ratio << "x";
                }
            }
            EXPECT_GT(within, 0);
        }
    }
}

// The last picture is kept for a repaint of the same ring; anything that changes a pixel must
// draw it anew.
TEST(RingRaster, ARepaintShowsTheChangedRing)
{
    const QRectF circle(25, 25, 120, 120);
    const RingRaster::Arc base = ring(circle, 14, 250);
    const QImage first = rendered(base, 2);
    RingRaster::Arc longer = base;
    longer.spanDegrees = 250.0625;
    RingRaster::Arc red = ring(circle, 14, 250, QColor(255, 59, 48));
    RingRaster::Arc paler = base;
    paler.startColour = QColor(52, 199, 89, 60);
    RingRaster::Arc fainter = base;
    fainter.shadowColour = QColor(52, 199, 89, 4);
    RingRaster::Arc smaller = ring(circle.adjusted(10, 10, -10, -10), 14, 250);
    RingRaster::Arc thinner = ring(circle, 12, 250);
    for (const RingRaster::Arc& other : {longer, red, paler, fainter, smaller, thinner}) {
        EXPECT_NE(rendered(other, 2), first);
        EXPECT_EQ(rendered(base, 2), first);
    }
    // Other device ratios, a move by part of a pixel, and by whole pixels, which moves the
    // same picture.
    EXPECT_NE(rendered(base, 1), rendered(base, 1.25));
    EXPECT_EQ(rendered(base, 2), first);
    EXPECT_NE(rendered(base, 2, QPointF(0.25, 0)), first);
    EXPECT_EQ(rendered(base, 2, QPointF(3, 1)), rendered(ring(circle.translated(3, 1), 14, 250), 2));
    EXPECT_EQ(rendered(base, 2), first);
}

TEST(RingRaster, LeavesToQtWhatItCannotDraw)
{
    const RingRaster::Arc plain = ring(QRectF(25, 25, 120, 120), 14, 200);
    RingRaster::Arc oval = plain;
    oval.circle.setHeight(100);
    RingRaster::Arc lost = plain;
    lost.circle.moveLeft(std::numeric_limits<qreal>::quiet_NaN());
    RingRaster::Arc huge = ring(QRectF(0, 0, 1e5, 1e5), 14, 200);
    QImage image = canvas(1);
    QPainter painter(&image);
    for (const RingRaster::Arc& arc : {oval, lost, huge}) EXPECT_FALSE(RingRaster::paint(painter, arc));
    painter.rotate(3);
    EXPECT_FALSE(RingRaster::paint(painter, plain));
    painter.resetTransform();
    painter.scale(1, 1.5);
    EXPECT_FALSE(RingRaster::paint(painter, plain));
    painter.end();
    EXPECT_EQ(image, canvas(1)) << "nothing painted when it declines";
}

} // namespace
} // namespace orvalis

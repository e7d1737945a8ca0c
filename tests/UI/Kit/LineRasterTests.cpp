#include "app/UI/Kit/LineRaster.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvalis {
namespace {

const QRectF frame(4, 3, 150, 40);
const qreal baseline = 42;

QImage canvas(qreal ratio)
{
    QImage image((QSizeF(160, 48) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

LineRaster::Series series(const QPolygonF& line, const QColor& colour, qreal width = 1.5)
{
    QLinearGradient fade(frame.topLeft(), frame.bottomLeft());
    fade.setColorAt(0, QColor(40, 120, 230, 110));
    fade.setColorAt(1, QColor(40, 120, 230, 0));
    return {line, baseline, fade, colour, width, frame};
}

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QPolygonF zigzag(int count, qreal step, qreal low, qreal high)
{
    QPolygonF line;
    for (int i = 0; i < count; ++i) line.append({6 + i * step, i % 2 ? low : high});
    return line;
}

QPolygonF wave()
{
    QPolygonF line;
    for (int i = 0; i <= 70; ++i) line.append({6.0 + 2 * i, 24 + 14 * std::sin(i / 5.0)});
    return line;
}

struct Case {
    const char* name;
    LineRaster::Series series;
};

std::vector<Case> seriesCases()
{
    const QColor blue(40, 120, 230);
    return {
        {"flat at zero", series(QPolygonF({{6, 41.25}, {150, 41.25}}), blue)},
        {"flat at the top", series(QPolygonF({{6, 3.75}, {150, 3.75}}), blue)},
        {"busy zigzag", series(zigzag(48, 3, 32, 12), blue)},
        {"steep", series(QPolygonF({{6, 40}, {60, 39}, {61, 5}, {62, 5}, {150, 30}}), blue)},
        // Upright pieces at both ends and between, the first starting on a pixel's sample.
        {"upright", series(QPolygonF({{6.125, 40}, {6.125, 12}, {60, 20}, {60, 36}, {150, 8}, {150, 30}}), blue)},
        {"two points", series(QPolygonF({{20.3, 30}, {130.7, 12.2}}), blue, 2)},
        {"translucent", series(wave(), QColor(200, 40, 90, 140), 2)},
    };
}

TEST(LineRaster, DrawsWhatQtDrawsForTheSameSeries)
{
    const std::vector<Case> cases = seriesCases();
    for (const Case& c : cases) {
        for (const qreal ratio : {1.0, 1.25, 2.0}) {
            for (const qreal shift : {0.0, 0.3, 0.5}) {
                QImage ours = canvas(ratio);
                QImage theirs = canvas(ratio);
                bool rasterised = false;
                {
                    QPainter painter(&ours);
                    painter.translate(shift, shift / 2);
                    rasterised = LineRaster::paint(painter, c.series);
                }
                {
                    QPainter painter(&theirs);
                    painter.translate(shift, shift / 2);
                    LineRaster::paintWithQt(painter, c.series); // a polygon in the gradient, a round pen
                }
                ASSERT_TRUE(rasterised) << c.name;
                // Edge pixels may be shaded a little differently (and Qt's stroker fills a little
                // beyond the line's width inside a sharp turn); a gap, a shifted or missing line
                // or a wrong colour shows in many pixels and in the mean.
                qint64 painted = 0;
                qint64 off = 0;
                qint64 total = 0;
                for (int y = 0; y < ours.height(); ++y) {
                    for (int x = 0; x < ours.width(); ++x) {
                        const int d = channelDifference(ours.pixel(x, y), theirs.pixel(x, y));
                        painted += qAlpha(theirs.pixel(x, y)) > 0;
                        off += d > 40;
                        total += d;
                    }
                }
                const auto where = [&] { return std::string(c.name) + " at " + std::to_string(ratio) + "x, shifted " + std::to_string(shift); };
                EXPECT_GT(painted, 0) << where();
                EXPECT_LE(off, painted / 25) << where();
                EXPECT_LT(double(total) / (ours.width() * ours.height()), 2.0) << where();
            }
        }
    }
}

TEST(LineRaster, EveryRouteDrawsTheSamePixels)
{
    const std::vector<LineRaster::Route> here = LineRaster::routesHere();
    // The plain route and, on x86-64, the four-row one are always there; the eight-row one only
    // where the processor has AVX2.
    ASSERT_EQ(here.front(), LineRaster::Route::plain);
#if defined(__SSE2__)
    ASSERT_GE(here.size(), 2u);
    EXPECT_EQ(here[1], LineRaster::Route::fourRows);
#endif
    RecordProperty("routes", int(here.size()));
    const auto render = [](const Case& c, qreal ratio, qreal shift) {
        QImage image = canvas(ratio);
        QPainter painter(&image);
        painter.translate(shift, shift / 2);
        EXPECT_TRUE(LineRaster::paint(painter, c.series)) << c.name;
        return image;
    };
    std::vector<Case> cases = seriesCases();
    // Beside the table: a line far out of the frame on both sides, and a line over an opaque area.
    cases.push_back({"wild", series(QPolygonF({{-40, 60}, {20, -500}, {40, 1e300}, {60, -1e300}, {90, 20}, {400, 25}}),
                                    QColor(40, 120, 230), 2)});
    LineRaster::Series opaque = series(zigzag(30, 5, 38, 8), QColor(10, 10, 10, 200), 3);
    opaque.area = QLinearGradient(frame.topLeft(), frame.bottomLeft());
    opaque.area.setColorAt(0, QColor(250, 200, 20));
    opaque.area.setColorAt(1, QColor(20, 200, 250, 60));
    cases.push_back({"opaque area", opaque});
    // Steep steps flattened into many short pieces, several to a pixel column, as a chart's
    // curve through values that swing on every sample is drawn.
    QPolygonF steps;
    for (int i = 0; i < 36; ++i) {
        const qreal from = i % 2 ? 8 : 40;
        const qreal to = i % 2 ? 40 : 8;
        for (int k = i == 0 ? 0 : 1; k <= 6; ++k) {
            const qreal t = k / 6.0;
            steps.append({6 + (i + t) * 4, from + (to - from) * t * t * (3 - 2 * t)});
        }
    }
    cases.push_back({"steep steps", series(steps, QColor(200, 40, 90, 140), 2)});
    for (const LineRaster::Route route : here) {
        for (const Case& c : cases) {
            for (const qreal ratio : {1.0, 1.25, 2.0}) {
                for (const qreal shift : {0.0, 0.3}) {
                    ASSERT_TRUE(LineRaster::useRoute(LineRaster::Route::plain));
                    const QImage plain = render(c, ratio, shift);
                    ASSERT_TRUE(LineRaster::useRoute(route));
                    EXPECT_EQ(render(c, ratio, shift), plain)
                        << c.name << " at " << ratio << "x, shifted " << shift << ", route " << int(route);
                }
            }
        }
    }
    LineRaster::useRoute(here.back());
}

// Over a ground, the part it may paint opaque is copied from pixels worked out over the ground's:
// the same, to the bit, as the series blended over those pixels, whatever they hold, on every
// route, with the rest of the picture blended as it is. One ground serves all the series, as a
// chart's serves every pass.
TEST(LineRaster, OverAGroundPaintsWhatBlendingOverItPaints)
{
    const std::vector<Case> cases = seriesCases();
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        const QSize pixels = canvas(ratio).size();
        QImage under(pixels, QImage::Format_RGB32);
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x)
                under.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) * 3 % 256));
        }
        LineRaster::Ground ground;
        ground.setUnder(under, QPoint(0, 0));
        for (const LineRaster::Route route : LineRaster::routesHere()) {
            ASSERT_TRUE(LineRaster::useRoute(route));
            for (const Case& c : cases) {
                const QPointF shift(0.3, 0.15);
                QImage blended = under.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                blended.setDevicePixelRatio(ratio);
                QImage copied = blended;
                QRect picture;
                {
                    QPainter painter(&blended);
                    painter.translate(shift);
                    ASSERT_TRUE(LineRaster::paint(painter, c.series)) << c.name;
                    picture = LineRaster::pictureRect(painter, c.series).value_or(QRect());
                }
                // Strips of the picture left to blending on three sides; nothing of the target
                // under the opaque part shows.
                ground.opaque =
                    QRect(QPoint(int(12 * ratio), -5), QPoint(pixels.width() - int(20 * ratio), pixels.height() - 4));
                const QRect opaque = ground.opaque.intersected(picture);
                ASSERT_FALSE(opaque.isEmpty()) << c.name;
                for (int y = opaque.top(); y <= opaque.bottom(); ++y) {
                    for (int x = opaque.left(); x <= opaque.right(); ++x) copied.setPixel(x, y, qRgb(255, 0, 255));
                }
                const qint64 before = LineRaster::opaquePaints();
                {
                    QPainter painter(&copied);
                    painter.translate(shift);
                    ASSERT_TRUE(LineRaster::paint(painter, c.series, &ground)) << c.name;
                }
                EXPECT_EQ(LineRaster::opaquePaints(), before + 1) << c.name;
                EXPECT_EQ(copied, blended) << c.name << " at " << ratio << "x, route " << int(route);
            }
        }
    }
    LineRaster::useRoute(LineRaster::routesHere().back());
}

TEST(LineRaster, NothingIsDrawnOutsideTheFrame)
{
    // Points far off the frame on every side, one far off any scale.
    const QPolygonF wild({{-40, 60}, {20, -500}, {40, 1e300}, {60, -1e300}, {90, 20}, {400, 25}});
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        QImage image = canvas(ratio);
        {
            QPainter painter(&image);
            painter.translate(0.3, 0.3);
            ASSERT_TRUE(LineRaster::paint(painter, series(wild, QColor(40, 120, 230), 2)));
        }
        const QRect inside = QRectF((frame.topLeft() + QPointF(0.3, 0.3)) * ratio, frame.size() * ratio).toAlignedRect();
        qint64 within = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (inside.contains(x, y)) within += qAlpha(image.pixel(x, y)) > 0;
                else ASSERT_EQ(image.pixel(x, y), 0u) << x << "," << y << " at " << ratio << "x";
            }
        }
        EXPECT_GT(within, 0) << ratio;
    }
}

TEST(LineRaster, ARepaintShowsTheNewSeries)
{
    const QColor blue(40, 120, 230);
    const auto render = [](const LineRaster::Series& s) {
        QImage image = canvas(2);
        QPainter painter(&image);
        LineRaster::paint(painter, s);
        return image;
    };
    const LineRaster::Series small = series(QPolygonF({{50, 30}, {70, 20}}), blue);
    const QImage first = render(small);
    // A larger series in between, then other points and another colour on the same frame.
    const LineRaster::Series large = series(zigzag(90, 1.6, 40, 6), blue);
    const QImage largeImage = render(large);
    EXPECT_EQ(render(small), first) << "no trace of the larger picture";
    EXPECT_NE(render(series(QPolygonF({{50, 25}, {70, 35}}), blue)), first);
    EXPECT_NE(render(series(small.line, Qt::red)), first);
    EXPECT_EQ(render(large), largeImage);
}

TEST(LineRaster, LeavesToQtWhatItCannotDraw)
{
    const LineRaster::Series turnsBack = series(QPolygonF({{10, 10}, {120, 30}, {20, 40}}), Qt::black);
    const LineRaster::Series plain = series(wave(), Qt::black);
    const LineRaster::Series single = series(QPolygonF({{10, 10}}), Qt::black);
    QImage image = canvas(1);
    QPainter painter(&image);
    EXPECT_FALSE(LineRaster::paint(painter, turnsBack));
    EXPECT_FALSE(LineRaster::paint(painter, single));
    painter.rotate(3);
    EXPECT_FALSE(LineRaster::paint(painter, plain));
    painter.resetTransform();
    painter.scale(1, 1.5);
    EXPECT_FALSE(LineRaster::paint(painter, plain));
    painter.end();
    EXPECT_TRUE(image.isNull() || image == canvas(1)) << "nothing painted when it declines";
}

} // namespace
} // namespace orvalis

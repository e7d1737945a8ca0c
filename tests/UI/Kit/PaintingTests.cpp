#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis {
namespace {

constexpr qreal width = 1.5;

QImage canvas(qreal scale, QSize size = {220, 60})
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// The largest difference in coverage between two pictures, and how many pixels differ by more
// than `tolerance`.
struct Difference {
    int largest = 0;
    int over = 0;
};
Difference difference(const QImage& a, const QImage& b, int tolerance)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int delta = std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
            d.largest = std::max(d.largest, delta);
            if (delta > tolerance) ++d.over;
        }
    }
    return d;
}

QPolygonF zigzag(int count, qreal step, qreal low, qreal high)
{
    QPolygonF line;
    for (int i = 0; i < count; ++i) line.append({5 + i * step, i % 2 ? low : high});
    return line;
}

TEST(LineOutline, FillingItCoversWhatARoundPenStrokes)
{
    QPolygonF wave;
    for (int i = 0; i <= 100; ++i) wave.append({5.0 + 2 * i, 30 + 18 * std::sin(i / 6.0)});
    struct Case {
        const char* name;
        QPolygonF line;
    };
    const Case cases[] = {
        {"straight", QPolygonF({{5, 50}, {210, 10}})},
        {"wave", wave},
        {"sharp zigzag", zigzag(40, 5, 50, 10)},
        {"dense spikes", zigzag(120, 1.6, 55, 5)},
        {"turns back", QPolygonF({{10, 10}, {200, 30}, {20, 50}})},
        {"repeated points", QPolygonF({{5, 30}, {5, 30}, {100, 30}, {100, 30}, {100.001, 30}, {200, 40}})},
    };
    for (const Case& c : cases) {
        for (const qreal scale : {1.0, 2.0}) {
            QImage stroked = canvas(scale);
            QImage filled = canvas(scale);
            {
                QPainter painter(&stroked);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter.drawPolyline(c.line);
            }
            {
                QPainter painter(&filled);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::black);
                painter.drawPolygon(roundLineOutline(c.line, width), Qt::WindingFill);
            }
            // Joins and edges may be shaded differently; no pixel may be missing or added.
            const Difference d = difference(stroked, filled, 127);
            EXPECT_EQ(d.over, 0) << c.name << " at " << scale << "x, largest difference " << d.largest;
        }
    }
}

TEST(LineOutline, LessThanTwoDistinctPointsHaveNoOutline)
{
    EXPECT_TRUE(roundLineOutline({}, width).isEmpty());
    EXPECT_TRUE(roundLineOutline(QPolygonF({{3, 4}}), width).isEmpty());
    EXPECT_TRUE(roundLineOutline(QPolygonF({{3, 4}, {3, 4}}), width).isEmpty());
    EXPECT_TRUE(roundLineOutline(QPolygonF({{3, 4}, {NAN, 4}, {3, INFINITY}}), width).isEmpty());
    EXPECT_TRUE(roundLineOutline(QPolygonF({{3, 4}, {9, 4}}), 0).isEmpty());
}

TEST(PaintCache, ACachedPictureLandsOnThePixelsOfADirectOne)
{
    // A glyph-like square with a symbol, drawn where it does not start on a whole device pixel
    // or where the symbol's centre falls on a half pixel; the second time comes from the cache.
    const auto draw = [](QPainter& painter, const QRectF& rect) {
        QPainterPath shape;
        shape.addRoundedRect(rect, 5, 5);
        QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
        fill.setColorAt(0, QColor(40, 200, 120));
        fill.setColorAt(1, QColor(10, 120, 60));
        painter.fillPath(shape, fill);
        const qreal side = Style::Size::glyphSymbolRatio * rect.width();
        const QRectF symbol(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
        Symbols::paint(painter, symbol, u"sparkles", Qt::white);
    };
    for (const qreal scale : {1.0, 2.0}) {
        for (const QPointF corner : {QPointF(3, 4), QPointF(3.5, 4.5), QPointF(7.25, 288.5), QPointF(16, 288.5)}) {
            const QRectF rect(corner, QSizeF(22, 22));
            QImage direct = canvas(scale, {40, 320});
            QImage cached = canvas(scale, {40, 320});
            {
                QPainter painter(&direct);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(0, 8);
                draw(painter, rect);
            }
            qint64 renders = 0;
            for (int time = 0; time < 2; ++time) {
                renders = PaintCache::renderCount();
                QPainter painter(&cached);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(0, 8);
                cached.fill(Qt::transparent);
                PaintCache::paint(painter, rect, QStringLiteral("test|square"), draw);
            }
            EXPECT_EQ(PaintCache::renderCount(), renders) << "the second time is a blit";
            // Compositing a finished picture may round a shade by a step, never more.
            const Difference d = difference(direct, cached, 2);
            EXPECT_EQ(d.over, 0) << "at " << corner.x() << "," << corner.y() << " " << scale << "x";
        }
    }
}

} // namespace
} // namespace orvalis

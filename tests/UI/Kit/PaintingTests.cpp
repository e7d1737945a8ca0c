#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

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

// The area under a line and the line itself, as a sparkline fills them.
void fillUnder(QPainter& painter, const QPolygonF& part, qreal baseline)
{
    QPolygonF area = part;
    area.prepend({part.first().x(), baseline});
    area.append({part.last().x(), baseline});
    painter.setBrush(QColor(0, 0, 255, 90));
    painter.drawPolygon(area);
    painter.setBrush(Qt::black);
    painter.drawPolygon(roundLineOutline(part, width), Qt::WindingFill);
}

// The fast segment line must cover what a round pen strokes along a flattened curve: no gap where
// segments meet, no flat end, at 1x and 2x. Edges may be shaded a little differently.
TEST(LineOutline, SegmentsCoverWhatARoundPenStrokes)
{
    QList<QPointF> points;
    for (int i = 0; i <= 40; ++i) points.append({4 + 5.3 * i, 30 + 24 * std::sin(i * 0.9)});
    QPainterPath curve(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF b = points[i];
        curve.cubicTo(QPointF(a.x() + (b.x() - a.x()) / 3, a.y()), QPointF(b.x() - (b.x() - a.x()) / 3, b.y()), b);
    }
    for (const qreal scale : {1.0, 2.0}) {
        QImage stroked = canvas(scale);
        QImage segments = canvas(scale);
        QPolygonF line;
        {
            QPainter painter(&stroked);
            painter.setRenderHint(QPainter::Antialiasing);
            line = flattenedFor(painter, curve);
            painter.strokePath(curve, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        {
            QPainter painter(&segments);
            painter.setRenderHint(QPainter::Antialiasing);
            strokeLineSegments(painter, line, Qt::black, width);
        }
        int covered = 0;
        for (int y = 0; y < stroked.height(); ++y) {
            for (int x = 0; x < stroked.width(); ++x) covered += qAlpha(stroked.pixel(x, y)) > 127;
        }
        // A hairline gap where segments meet, or a flat end, shades a few in twenty more.
        const Difference d = difference(stroked, segments, 48);
        EXPECT_LT(d.over, covered / 20) << "at " << scale << "x, largest difference " << d.largest;
    }
}

TEST(LineOutline, StripsGiveThePictureOfASingleFill)
{
    const QRectF bounds(0, 0, 220, 60);
    QPolygonF wave;
    for (int i = 0; i <= 140; ++i) wave.append({4 + 1.5 * i, 30 + 25 * std::sin(i / 3.0)});
    for (const QPolygonF& line : {zigzag(130, 1.6, 55, 5), wave}) {
        for (const qreal scale : {1.0, 1.25, 2.0}) {
            for (const qreal shift : {0.0, 0.3, 0.5}) {
                QImage whole = canvas(scale);
                QImage strips = canvas(scale);
                int calls = 0;
                {
                    QPainter painter(&whole);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(Qt::NoPen);
                    painter.translate(shift, 0);
                    fillUnder(painter, line, 58);
                }
                {
                    QPainter painter(&strips);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(Qt::NoPen);
                    painter.translate(shift, 0);
                    paintLineInStrips(painter, line, bounds, width, [&](const QPolygonF& part) {
                        ++calls;
                        fillUnder(painter, part, 58);
                    });
                }
                EXPECT_GT(calls, 2) << "drawn in strips at " << scale << "x";
                // The rasteriser sums coverage from the left of each row, so a strip's edge may
                // round a shade differently; a seam (a gap or a doubled edge) is far more.
                const Difference d = difference(whole, strips, 2);
                EXPECT_EQ(d.over, 0) << "no seam at " << scale << "x, shifted " << shift << ", largest difference "
                                     << d.largest;
            }
        }
    }
}

TEST(LineOutline, ALineThatTurnsBackIsDrawnWhole)
{
    QImage image = canvas(1);
    QPainter painter(&image);
    const QPolygonF line({{10, 10}, {200, 30}, {20, 50}});
    int calls = 0;
    paintLineInStrips(painter, line, QRectF(0, 0, 220, 60), width, [&](const QPolygonF& part) {
        ++calls;
        EXPECT_EQ(part, line);
    });
    EXPECT_EQ(calls, 1);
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

// Every pixel of a picture, colour included.
bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

TEST(PaintCache, TextFromTheCacheLandsOnThePixelsOfDrawText)
{
    using Typography::TextStyle;
    struct Case {
        QString text;
        QFont font;
        int flags;
        QRectF rect;
    };
    const int line = Qt::AlignVCenter | Qt::TextSingleLine;
    const QList<Case> cases{
        {"Safari Web Content", Typography::font(TextStyle::body), Qt::AlignLeft | line, {8.5, 3.25, 150, 20}},
        {"12.3 %", Typography::font(TextStyle::body), Qt::AlignRight | Qt::AlignVCenter, {10, 4, 90.5, 21}},
        {"P", Typography::font(TextStyle::caption2), Qt::AlignCenter, {3.7, 40.2, 11.6, 13}},
        {"Top app", Typography::font(TextStyle::caption), Qt::AlignLeft | line, {12, 12.5, 60, 13}},
        // Taller than its box: clipped to it, as the painter does.
        {"Mgjy 4.2 GB", Typography::font(26, QFont::DemiBold), Qt::AlignLeft | line, {4, 6, 200, 18}},
        {"wider than its box", Typography::font(TextStyle::headline), Qt::AlignRight | line, {30, 10, 40, 18}},
        {"Überlänge – 名前", Typography::font(TextStyle::callout), Qt::AlignLeft | Qt::AlignBottom, {2, 1, 180, 30}},
        {":3000 :5173", Typography::monospaced(10), Qt::AlignLeft | line, {5.5, 5.5, 120, 14}},
        // Handed to the painter as they are.
        {"two\nlines", Typography::font(TextStyle::body), Qt::AlignLeft | Qt::AlignTop, {2, 2, 150, 40}},
        {"trailing ", Typography::font(TextStyle::body), Qt::AlignRight | line, {2, 2, 150, 20}},
        {"a & b", Typography::font(TextStyle::body), Qt::AlignLeft | Qt::TextShowMnemonic, {2, 2, 150, 20}},
    };
    for (const qreal scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            QImage direct = canvas(scale, {220, 60});
            QImage cached = canvas(scale, {220, 60});
            for (QImage* image : {&direct, &cached}) image->fill(Qt::white);
            for (int time = 0; time < 2; ++time) {
                QPainter painter(time ? &cached : &direct);
                painter.setFont(c.font);
                painter.setPen(QColor(20, 30, 200));
                if (time) PaintCache::drawText(painter, c.rect, c.flags, c.text);
                else painter.drawText(c.rect, c.flags, c.text);
            }
            EXPECT_TRUE(samePixels(direct, cached)) << c.text.toStdString() << " at " << scale << "x";
        }
    }
    // A second draw of the same text in the same font reuses its layout; another font does not.
    const qint64 before = PaintCache::textLayoutCount();
    QImage image = canvas(1);
    QPainter painter(&image);
    painter.setFont(Typography::font(TextStyle::body));
    PaintCache::drawText(painter, QRectF(0, 0, 100, 20), Qt::AlignLeft, QStringLiteral("layout once"));
    PaintCache::drawText(painter, QRectF(5, 30, 100, 20), Qt::AlignRight, QStringLiteral("layout once"));
    EXPECT_EQ(PaintCache::textLayoutCount(), before + 1);
    painter.setFont(Typography::font(TextStyle::headline));
    PaintCache::drawText(painter, QRectF(0, 0, 100, 20), Qt::AlignLeft, QStringLiteral("layout once"));
    EXPECT_EQ(PaintCache::textLayoutCount(), before + 2);
}

TEST(PaintCache, RememberedMeasuresFollowTextFontAndWidth)
{
    const QFont body = Typography::font(Typography::TextStyle::body);
    const QFont bold = Typography::font(Typography::TextStyle::headline);
    const QString name = QStringLiteral("A rather long application name");
    for (int round = 0; round < 2; ++round) {
        for (const QFont& font : {body, bold}) {
            for (const qreal width : {40.0, 80.5, 400.0}) {
                for (const auto mode : {Qt::ElideRight, Qt::ElideMiddle}) {
                    EXPECT_EQ(PaintCache::elidedText(font, name, mode, width),
                              QFontMetricsF(font).elidedText(name, mode, width));
                }
            }
            EXPECT_EQ(PaintCache::horizontalAdvance(font, name), QFontMetricsF(font).horizontalAdvance(name));
        }
    }
}

// A part that draws a mark of its own and leaves the rest to what lies under it.
class Mark final : public QWidget {
public:
    explicit Mark(QWidget* parent) : QWidget(parent) { setFixedHeight(40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 40, 40, 120));
        painter.drawEllipse(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5));
    }
};

// A page holding a tile-like part straight on it and a card with a part inside; with backdrops
// the parts paint opaque, and the page must look exactly as it does without them.
QImage pageWithParts(const QPalette& palette, bool backdrops)
{
    QWidget page;
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);
    auto* onPage = new Mark(&page);
    auto* card = new Card(QStringLiteral("Card"), 16, &page);
    auto* inCard = new Mark(card);
    card->addContent(inCard);
    column->addWidget(onPage);
    column->addWidget(card);
    if (backdrops) {
        installBackdrop(onPage, Backdrop::page);
        installBackdrop(inCard, Backdrop::cardInterior);
    }
    page.resize(300, 200);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    EXPECT_EQ(inCard->testAttribute(Qt::WA_OpaquePaintEvent), backdrops);
    return page.grab().toImage();
}

TEST(CardBackground, BackdropsPaintWhatLiesUnderThePart)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, QColor(0xEB, 0xEB, 0xF0));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF7));
    light.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
    for (const QPalette& palette : {light, dark})
        EXPECT_TRUE(samePixels(pageWithParts(palette, true), pageWithParts(palette, false)));

    // A page without one flat colour leaves the part see-through.
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette patterned;
    patterned.setBrush(QPalette::Window, QBrush(Qt::red, Qt::Dense4Pattern));
    page.setPalette(patterned);
    auto* part = new Mark(&page);
    installBackdrop(part, Backdrop::page);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    EXPECT_FALSE(part->testAttribute(Qt::WA_OpaquePaintEvent));
}

} // namespace
} // namespace orvalis

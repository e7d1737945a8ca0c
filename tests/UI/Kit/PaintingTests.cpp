#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/LineOutline.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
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

// A picture that covers all its pixels is copied rather than blended; one with any pixel short
// of opaque must still let what lies under it show through there, in either cache.
TEST(PaintCache, PicturesLetWhatIsUnderShowThroughWhereverTheyAreNotOpaque)
{
    struct Case {
        const char* name;
        QColor fill;
        QPointF corner;
    };
    const QList<Case> cases{
        {"opaque on whole pixels", QColor(30, 160, 90), {4, 5}},
        {"opaque between pixels", QColor(30, 160, 90), {4.5, 5.25}},
        {"translucent", QColor(30, 160, 90, 120), {4, 5}},
        {"one pixel short of opaque", QColor(30, 160, 90), {4, 5}},
    };
    for (const qreal scale : {1.0, 2.0}) {
        for (const Case& c : cases) {
            const QRectF rect(c.corner, QSizeF(20, 12));
            const bool holed = QByteArray(c.name).startsWith("one pixel");
            const auto draw = [&](QPainter& painter, const QRectF& area) {
                QPainterPath shape;
                shape.addRect(area);
                if (holed) shape.addRect(QRectF(area.topLeft() + QPointF(3, 3), QSizeF(1, 1)));
                painter.fillPath(shape, c.fill);
            };
            const auto underneath = [&] {
                QImage image = canvas(scale, {40, 30});
                QPainter painter(&image);
                painter.fillRect(QRectF(0, 0, 40, 15), QColor(200, 40, 40));
                painter.fillRect(QRectF(0, 15, 40, 15), QColor(40, 40, 200, 90));
                return image;
            };
            QImage direct = underneath();
            {
                QPainter painter(&direct);
                draw(painter, rect);
            }
            PaintCache::KeptPicture kept;
            for (int time = 0; time < 2; ++time) {
                QImage shared = underneath();
                QImage own = underneath();
                {
                    QPainter painter(&shared);
                    PaintCache::paint(painter, rect, QStringLiteral("test|showThrough|%1").arg(c.name), draw);
                }
                {
                    QPainter painter(&own);
                    kept.paint(painter, rect, QStringLiteral("showThrough"), draw);
                }
                EXPECT_TRUE(samePixels(direct, shared)) << c.name << " at " << scale << "x, draw " << time;
                EXPECT_TRUE(samePixels(direct, own)) << c.name << " at " << scale << "x, draw " << time;
            }
        }
    }
}

// A widget repainting several rectangles at once gets each its own part of a picture: drawn
// through a repaint region of two rectangles, a picture lands on the pixels of one drawn whole,
// inside the region, and leaves the rest as it was.
TEST(PaintCache, PicturesDrawnThroughARepaintRegionLandOnlyWhereTheWholeOneDoes)
{
    // Lopsided, so a part taken from the wrong place in the picture shows.
    const auto draw = [](QPainter& painter, const QRectF& rect) {
        QLinearGradient fill(rect.topLeft(), rect.bottomRight());
        fill.setColorAt(0, QColor(240, 60, 30));
        fill.setColorAt(1, QColor(20, 80, 230, 160));
        QPainterPath shape;
        shape.addRoundedRect(rect, 6, 6);
        painter.fillPath(shape, fill);
        painter.fillRect(QRectF(rect.topLeft() + QPointF(3, 3), QSizeF(5, 9)), Qt::black);
    };
    const auto underneath = [](qreal scale) {
        QImage image = canvas(scale, {60, 40});
        QPainter painter(&image);
        painter.fillRect(QRectF(0, 0, 60, 20), QColor(200, 200, 40));
        painter.fillRect(QRectF(0, 20, 60, 20), QColor(40, 160, 160));
        return image;
    };
    for (const qreal scale : {1.0, 1.5, 2.0}) {
        for (const QPointF shift : {QPointF(0, 0), QPointF(0.5, 0.25)}) {
            // In device pixels; the picture reaches into both rectangles and past them.
            const QRegion region = QRegion(QRect(QPoint(0, 0), QSize(30, 22) * scale))
                                   + QRegion(QRect(QPoint(36, 14) * scale, QSize(14, 20) * scale));
            const QRectF rect(7.3, 5.6, 38, 27);
            const auto render = [&](const QRegion& clip) {
                QImage image = underneath(scale);
                if (!clip.isEmpty()) image.paintEngine()->setSystemClip(clip);
                QPainter painter(&image);
                painter.translate(shift);
                PaintCache::paint(painter, rect, QStringLiteral("test|region|%1").arg(scale), draw);
                return image;
            };
            const QImage whole = render({});
            const QImage below = underneath(scale);
            QImage expected = below.copy();
            for (int y = 0; y < expected.height(); ++y) {
                for (int x = 0; x < expected.width(); ++x)
                    if (region.contains(QPoint(x, y))) expected.setPixel(x, y, whole.pixel(x, y));
            }
            // Twice: rasterised, then blitted from the cache.
            for (int time = 0; time < 2; ++time)
                EXPECT_TRUE(samePixels(render(region), expected)) << scale << "x, shifted " << shift.x() << ", draw " << time;
        }
    }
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
        {"underlined", [] {
             QFont f = Typography::font(TextStyle::body);
             f.setUnderline(true);
             return f;
         }(), Qt::AlignLeft | line, {4.5, 4, 150, 20}},
        // Glyphs that blend into the same pixels.
        {"Wavy AVATAR", Typography::font(TextStyle::title3, QFont::Bold), Qt::AlignLeft | line, {6.3, 4.6, 200, 24}},
        // Handed to the painter as they are.
        {"two\nlines", Typography::font(TextStyle::body), Qt::AlignLeft | Qt::AlignTop, {2, 2, 150, 40}},
        {"trailing ", Typography::font(TextStyle::body), Qt::AlignRight | line, {2, 2, 150, 20}},
        {"a & b", Typography::font(TextStyle::body), Qt::AlignLeft | Qt::TextShowMnemonic, {2, 2, 150, 20}},
    };
    // Drawn three times through the cache: laid out, then kept as a picture, then blended from it.
    for (const qreal scale : {1.0, 2.0}) {
        for (const QColor& pen : {QColor(20, 30, 200), QColor(0, 0, 0, 140)}) {
            for (const Case& c : cases) {
                QImage direct = canvas(scale, {220, 60});
                direct.fill(Qt::white);
                for (int time = 0; time < 4; ++time) {
                    QImage cached = canvas(scale, {220, 60});
                    cached.fill(Qt::white);
                    QPainter painter(time ? &cached : &direct);
                    painter.setFont(c.font);
                    painter.setPen(pen);
                    if (!time) {
                        painter.drawText(c.rect, c.flags, c.text);
                        continue;
                    }
                    PaintCache::drawText(painter, c.rect, c.flags, c.text);
                    painter.end();
                    EXPECT_TRUE(samePixels(direct, cached))
                        << c.text.toStdString() << " at " << scale << "x, draw " << time << ", pen alpha " << pen.alpha();
                }
            }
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

// A text's kept picture is drawn only where it shows what the painter would: a change of colour
// (a new palette), font or place within a device pixel draws a picture of its own, and a scaled
// painter draws the text itself.
TEST(PaintCache, TextPicturesFollowColourFontScaleAndPlace)
{
    using Typography::TextStyle;
    struct Look {
        const char* name;
        QColor pen;
        QFont font;
        qreal scale;
        QPointF at;
        bool newPicture;
    };
    const QColor ink(20, 30, 200);
    const QFont body = Typography::font(TextStyle::body);
    const QList<Look> looks{
        {"first", ink, body, 1, {10, 4}, true},
        {"same again", ink, body, 1, {10, 4}, false},
        {"whole pixels away", ink, body, 1, {31, 17}, false},
        {"dark palette", QColor(235, 235, 245), body, 1, {10, 4}, true},
        {"translucent", QColor(20, 30, 200, 128), body, 1, {10, 4}, true},
        {"other font", ink, Typography::font(TextStyle::headline), 1, {10, 4}, true},
        {"twice the scale, drawn by the painter", ink, body, 2, {10, 4}, false},
        {"a third of a pixel over", ink, body, 1, {10.33, 4}, true},
        {"half a pixel down", ink, body, 1, {10, 4.5}, true},
    };
    const QString text = QStringLiteral("Memory 73 %");
    for (const Look& look : looks) {
        const auto draw = [&](bool cached) {
            QImage image = canvas(look.scale, {120, 30});
            image.fill(QColor(40, 40, 44));
            QPainter painter(&image);
            painter.setFont(look.font);
            painter.setPen(look.pen);
            const QRectF box(look.at, QSizeF(100, 20));
            if (cached) PaintCache::drawText(painter, box, int(Qt::AlignLeft | Qt::AlignVCenter), text);
            else painter.drawText(box, int(Qt::AlignLeft | Qt::AlignVCenter), text);
            return image;
        };
        const qint64 before = PaintCache::textPictureCount();
        // The first draw of a look is the painter's own; the second keeps a picture.
        draw(true);
        EXPECT_TRUE(samePixels(draw(true), draw(false))) << look.name;
        EXPECT_EQ(PaintCache::textPictureCount() - before, look.newPicture ? 1 : 0) << look.name;
    }
}

// The painter places a line by cutting its place down to 1/64 px: a picture kept for one place
// within a pixel must land on its pixels wherever it is drawn there, above zero or below.
TEST(PaintCache, TextPicturesLandWhereThePainterPutsTheLineAtEveryPlaceWithinAPixel)
{
    const QFont font = Typography::font(Typography::TextStyle::caption2);
    const QString text = QStringLiteral("08:00:20");
    int differing = 0;
    for (int step = -64; step < 256; ++step) {
        const QRectF box(4 + step / 64.0, 4 + step / 128.0, 60, 14);
        const auto draw = [&](bool cached) {
            QImage image(90, 30, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(30, 30, 30));
            QPainter painter(&image);
            painter.translate(0, -7); // some places lie above the image
            painter.setFont(font);
            painter.setPen(QColor(235, 235, 245, 140));
            if (cached) PaintCache::drawText(painter, box, Qt::AlignCenter, text);
            else painter.drawText(box, Qt::AlignCenter, text);
            return image;
        };
        draw(true);
        if (draw(true) != draw(false)) ++differing;
    }
    EXPECT_EQ(differing, 0);
}

// Over pixels of one known colour a line is copied from a picture of its ink over that colour:
// the pixels must be those of the line blended there, whether the ink fits the ground or not,
// and the answer must say whether the ink stayed within it.
TEST(PaintCache, TextOverAKnownGroundLandsOnThePixelsOfDrawText)
{
    using Typography::TextStyle;
    struct Case {
        const char* name;
        QRectF box;
        QRectF ground;
        QColor pen;
        int flags;
        qreal scale;
        bool copied; // once a picture is kept
    };
    const QColor ground(236, 236, 240);
    const int line = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const QList<Case> cases{
        {"room around it", {10.25, 8.5, 150, 20}, {4, 4, 200, 30}, QColor(20, 30, 200), line, 1, true},
        {"translucent pen", {10, 8, 150, 20}, {4, 4, 200, 30}, QColor(0, 0, 0, 140), line, 1, true},
        {"ground as tight as the box", {10, 8.5, 150, 20}, {10, 8.5, 150, 20}, QColor(20, 30, 200), line, 1, true},
        {"ground lower than the ink", {10, 8, 150, 20}, {4, 17, 200, 30}, QColor(20, 30, 200), line, 1, false},
        {"ground ending mid-line", {10, 8, 150, 20}, {4, 4, 60, 30}, QColor(20, 30, 200), line, 1, false},
        {"clipped to its box", {10, 8, 40, 20}, {4, 4, 200, 30}, QColor(20, 30, 200), line, 1, false},
        {"scaled painter", {10, 8, 150, 20}, {4, 4, 200, 30}, QColor(20, 30, 200), line, 2, false},
    };
    const QString text = QStringLiteral("Average today 12%");
    const QFont font = Typography::font(TextStyle::caption);
    for (const Case& c : cases) {
        const auto draw = [&](bool onGround, bool* copied) {
            QImage image = canvas(c.scale);
            image.fill(QColor(90, 20, 20)); // outside the ground: never the ground's colour
            QPainter painter(&image);
            painter.fillRect(c.ground, ground);
            painter.setFont(font);
            painter.setPen(c.pen);
            if (onGround) *copied = PaintCache::drawTextOnGround(painter, c.box, c.flags, text, c.ground, ground);
            else painter.drawText(c.box, c.flags, text);
            return image;
        };
        bool copied = false;
        const QImage direct = draw(false, &copied);
        for (int time = 0; time < 3; ++time) {
            EXPECT_TRUE(samePixels(draw(true, &copied), direct)) << c.name << ", draw " << time;
        }
        // The first draws of a line are the painter's own; by the third a picture is kept.
        EXPECT_EQ(copied, c.copied) << c.name;
    }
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

#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "tests/support/Canvas.h"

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

using test::canvas;
using test::samePixels;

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

// A card's height follows its content (a list of apps grows and shrinks with every pass): it
// keeps one picture of its own, so the shared cache does not keep one per height it had, and it
// still looks as the card look painted through the shared cache.
TEST(CardBackground, AGrowingCardKeepsItsPictureOutOfTheSharedCache)
{
    Card card;
    card.setAttribute(Qt::WA_DontShowOnScreen);
    card.show();
    for (const int height : {120, 260, 300, 260}) {
        card.resize(320, height);
        const qint64 renders = PaintCache::renderCount();
        const QImage grabbed = card.grab().toImage();
        EXPECT_EQ(PaintCache::renderCount(), renders) << height;

        QImage shared(grabbed.size(), grabbed.format());
        shared.setDevicePixelRatio(grabbed.devicePixelRatio());
        // Whatever the grab shows behind the card: its corner pixel lies outside the rounding.
        shared.fill(grabbed.pixelColor(0, 0));
        {
            QPainter painter(&shared);
            painter.setRenderHint(QPainter::Antialiasing);
            paintCardBackground(painter, QRectF(card.rect()), Style::Size::cardRadius, card.palette());
        }
        EXPECT_TRUE(samePixels(grabbed, shared)) << height;
    }
}

} // namespace
} // namespace orvalis

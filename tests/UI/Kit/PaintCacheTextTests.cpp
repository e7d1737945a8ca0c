#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "tests/support/Canvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis {
namespace {

using test::canvas;
using test::samePixels;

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

} // namespace
} // namespace orvalis

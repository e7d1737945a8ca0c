/*
 * Checks that LaidOutTextCache paints text pixel for pixel as QPainter::drawText paints it, elided
 * on the right to a maximum width unless that width is negative. It also checks that entries are
 * kept separately per text, font and width, and that a small capacity bounds the cache.
 */
#include "app/UI/Kit/LaidOutTextCache.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

QImage canvas()
{
    // Both paths start from the same white pixels, so any difference comes from the drawing.
    QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Laid-out text lands on the pixels drawText gives the same line, elided the same way.
TEST(LaidOutTextCache, DrawsWhatDrawTextDraws)
{
    struct Case {
        const char* text;
        QFont font;
        QRectF rect;
        Qt::Alignment alignment;
        qreal maxWidth;
    };
    // The last text is wider than 120 and gets elided, while a maxWidth of -1 leaves the text
    // whole.
    const Case cases[] = {
        {"23%", Typography::font(28, QFont::DemiBold), QRectF(10, 2.5, 200, 34), Qt::AlignLeft, 200},
        {"1.7 MB/s", Typography::font(Typography::TextStyle::callout), QRectF(0, 4, 193, 30), Qt::AlignRight,
         -1},
        {"of 14.9 GB · Normal pressure and then some more words",
         Typography::font(Typography::TextStyle::caption), QRectF(14.5, 10, 120, 14), Qt::AlignLeft, 120},
    };
    LaidOutTextCache cache;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QImage drawn = canvas();
        {
            QPainter painter(&drawn);
            painter.setPen(Qt::black);
            // Only the horizontal alignment is passed here, yet the expected drawing adds
            // AlignVCenter, so the cache must centre the line vertically itself.
            cache.draw(painter, c.rect, c.alignment, text, c.font, c.maxWidth);
        }
        QImage expected = canvas();
        {
            QPainter painter(&expected);
            painter.setPen(Qt::black);
            painter.setFont(c.font);
            const QString shown =
                c.maxWidth < 0 ? text : QFontMetricsF(c.font).elidedText(text, Qt::ElideRight, c.maxWidth);
            painter.drawText(c.rect, c.alignment | Qt::AlignVCenter, shown);
            EXPECT_EQ(cache.line(text, c.font, c.maxWidth).shown, shown) << c.text;
        }
        EXPECT_EQ(drawn, expected) << c.text;
    }
}

TEST(LaidOutTextCache, KeepsEachTextPerFontAndWidthAndStaysBounded)
{
    // A capacity of 8 entries.
    LaidOutTextCache cache(8);
    const QFont body = Typography::font(Typography::TextStyle::body);
    const QFont bold = Typography::font(Typography::TextStyle::body, QFont::Bold);
    // The bold width is larger, so the two fonts must be separate entries.
    EXPECT_LT(cache.line(QStringLiteral("42%"), body).width, cache.line(QStringLiteral("42%"), bold).width);
    // Width 20 elides the text to end in an ellipsis; without a width the next line must still get
    // the whole word.
    EXPECT_EQ(cache.line(QStringLiteral("Network"), body, 20).shown.back(), u'\u2026');
    EXPECT_EQ(cache.line(QStringLiteral("Network"), body).shown, QStringLiteral("Network"));
    for (int i = 0; i < 100; ++i)
        cache.line(QString::number(i), body);
    // After 100 distinct texts, the cache still holds at most 8.
    EXPECT_LE(cache.size(), 8);
    EXPECT_EQ(cache.line(QStringLiteral("99"), body).shown, QStringLiteral("99"));
}

} // namespace
} // namespace orvalis

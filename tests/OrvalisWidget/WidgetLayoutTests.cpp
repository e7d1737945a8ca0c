/*
 * Tests how the health widget draws each size from a snapshot: when a snapshot counts as stale,
 * which summary line it shows, the empty state, the background tint, which tiles and texts appear,
 * which page each drawn area links to, how an oversized snapshot is cut to fit, and whether every
 * text keeps a 4.5 to 1 contrast against the pixels under it. Most tests paint through
 * renderWidget and then query the recorded texts and page regions rather than pixels.
 */
#include "OrvalisWidget/Provider/WidgetPreview.h"
#include "OrvalisWidget/Views/HealthWidgetContent.h"
#include "OrvalisWidget/Views/LargeView.h"
#include "OrvalisWidget/Views/MediumView.h"
#include "OrvalisWidget/Views/SummaryLine.h"
#include "WidgetRendering.h"
#include "app/UI/Kit/Palette.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QPainter>

namespace orvalis {
namespace {

using test::renderWidget;

// A fixed instant keeps every snapshot date and staleness check independent of the real clock.
constexpr Date now = Date::fromSecondsSince1970(1'767'000'000);

// Starts from the preview snapshot, so tiles, fixes and apps come from it; only the date and score
// are set here.
WidgetSnapshot sample(int score = 82)
{
    WidgetSnapshot snapshot = widgetSnapshotPreview();
    snapshot.date = now;
    snapshot.score = score;
    return snapshot;
}

TEST(HealthWidgetContent, StaleStrictlyAfterFifteenMinutes)
{
    // Exactly 900 seconds old is still fresh, 901 seconds is stale, and age zero is fresh.
    const Date made = Date::fromSecondsSince1970(now.secondsSince1970 - 900);
    EXPECT_FALSE(HealthWidgetContent::isStale(made, now));
    EXPECT_TRUE(HealthWidgetContent::isStale(Date::fromSecondsSince1970(made.secondsSince1970 - 1), now));
    EXPECT_FALSE(HealthWidgetContent::isStale(now, now));
}

TEST(SummaryLine, StaleThenFixesThenAllGood)
{
    WidgetSnapshot snapshot = sample();
    snapshot.fixes.resize(1);
    // With the flag false the line counts fixes, singular for one and plural otherwise; with it
    // true it shows the update time instead.
    EXPECT_EQ((SummaryLine{snapshot, false}.text()), QStringLiteral("1 thing to fix"));
    snapshot.fixes.resize(3);
    EXPECT_EQ((SummaryLine{snapshot, false}.text()), QStringLiteral("3 things to fix"));
    EXPECT_TRUE((SummaryLine{snapshot, true}.text().startsWith(QStringLiteral("Updated "))));
    EXPECT_GT((SummaryLine{snapshot, true}.text().size()), QStringLiteral("Updated ").size());
    snapshot.fixes.clear();
    EXPECT_EQ((SummaryLine{snapshot, false}.text()), QStringLiteral("All good"));
    snapshot.checking = QStringLiteral("The CPU is busy. Checking whether it stays busy\u2026");
    EXPECT_EQ((SummaryLine{snapshot, false}.text()), snapshot.checking);

    // At exactly 900 s the widget still counts fixes; one second later it shows the time.
    WidgetSnapshot one = sample();
    one.fixes.resize(1);
    one.date = Date::fromSecondsSince1970(now.secondsSince1970 - 900);
    // Here the view decides staleness itself from the entry's date and the snapshot's date.
    EXPECT_NE(renderWidget({now, one}, WidgetFamily::systemSmall).text(QStringLiteral("1 thing to fix")), nullptr);
    one.date = Date::fromSecondsSince1970(now.secondsSince1970 - 901);
    EXPECT_TRUE(renderWidget({now, one}, WidgetFamily::systemSmall).allText().contains(QStringLiteral("Updated ")));
}

TEST(HealthWidgetView, EmptyStateInEverySizeLinksToTheOverview)
{
    // The empty state is checked in each supported size; the whole view holds one region, which
    // links to the overview.
    for (const WidgetFamily family : OrvalisWidget::supportedFamilies()) {
        const auto drawn = renderWidget({now, std::nullopt}, family);
        EXPECT_EQ(drawn.allText(), QStringLiteral("Open Orvalis to see your computer's health")) << rawValue(family).toStdString();
        EXPECT_EQ(drawn.regions.size(), 1);
        EXPECT_EQ(drawn.pageAt(QPointF(20, 20)), QStringLiteral("overview"));
    }
}

TEST(HealthWidgetView, BackgroundGlowsInTheScoreColourAndGreenWithoutSnapshot)
{
    const auto glow = [](const std::optional<WidgetSnapshot>& snapshot) {
        // The pixel at 12, 12 is read as the background glow.
        const QImage image = renderWidget({now, snapshot}, WidgetFamily::systemSmall).image;
        return image.pixelColor(12, 12);
    };
    const QColor none = glow(std::nullopt);
    // With no snapshot the glow leans green; a score of 49 leans red.
    EXPECT_GT(none.green(), none.red());
    const QColor poor = glow(sample(49));
    EXPECT_GT(poor.red(), poor.green());
}

TEST(MediumView, TwoTilesFillTheFirstRowAndLeaveTheSecondEmpty)
{
    WidgetSnapshot snapshot = sample();
    snapshot.tiles.resize(2);
    // tile() is zero-based: with two tiles, index 1 exists and index 2 does not, so the second row
    // has nothing to show.
    const MediumView view{snapshot, false, false};
    EXPECT_TRUE(view.tile(1).has_value());
    EXPECT_FALSE(view.tile(2).has_value());

    const auto drawn = renderWidget({now, snapshot}, WidgetFamily::systemMedium);
    // Every region except the overview must end above half the widget's height, which shows the
    // second row stays empty.
    const qreal middle = widgetSize(WidgetFamily::systemMedium).height() / 2;
    QStringList pages;
    for (const PageRegion& region : drawn.regions) {
        if (region.page == QLatin1String("overview")) continue;
        pages.append(region.page);
        EXPECT_LT(region.rect.bottom(), middle) << region.page.toStdString();
    }
    // The two remaining tiles link to cpu and memory, in drawing order.
    EXPECT_EQ(pages, (QStringList{QStringLiteral("cpu"), QStringLiteral("memory")}));
}

TEST(LargeView, NoFixesShowsTheGreenLine)
{
    WidgetSnapshot snapshot = sample();
    snapshot.fixes.clear();
    const QPalette palette = QApplication::palette();
    // In both tints only the hue is compared: plain text uses the named green, tinted text the
    // palette's primary text colour.
    for (const bool tinted : {false, true}) {
        const auto drawn = renderWidget({now, snapshot}, WidgetFamily::systemLarge, tinted);
        const DrawnText* line = drawn.text(QStringLiteral("Nothing needs your attention"));
        ASSERT_NE(line, nullptr);
        const QColor style = tinted ? Style::primaryText(palette) : Style::color(Style::NamedColor::green, palette);
        EXPECT_EQ(line->color.hsvHue(), style.hsvHue());
        // With no fixes, no fix line such as the memory-pressure one is drawn.
        EXPECT_EQ(drawn.text(QStringLiteral("Memory is under pressure")), nullptr);
    }
}

TEST(LargeView, NoAllClearWhileSomethingIsChecked)
{
    WidgetSnapshot snapshot = sample();
    snapshot.fixes.clear();
    snapshot.checking = QStringLiteral("Checking the processor");
    // While something is being checked, neither all-clear line appears; the checking text and a
    // so-far note take their place.
    const auto drawn = renderWidget({now, snapshot}, WidgetFamily::systemLarge);
    EXPECT_EQ(drawn.text(QStringLiteral("Nothing needs your attention")), nullptr);
    EXPECT_EQ(drawn.text(QStringLiteral("All good")), nullptr);
    EXPECT_NE(drawn.text(QStringLiteral("Checking the processor")), nullptr);
    EXPECT_NE(drawn.text(QStringLiteral("Nothing found to fix so far")), nullptr);
}

TEST(LargeView, ClicksReachTheirPages)
{
    const auto drawn = renderWidget({now, sample()}, WidgetFamily::systemLarge);
    const auto pageOfText = [&](const char* text) {
        const DrawnText* shown = drawn.text(QString::fromUtf8(text));
        // Finds a text's box and asks which page its centre links to; a text that was not drawn
        // gives nullopt.
        return shown ? drawn.pageAt(shown->rect.center()) : std::nullopt;
    };
    EXPECT_EQ(pageOfText("3 idle dev servers"), QStringLiteral("devServers"));
    EXPECT_EQ(pageOfText("Memory is under pressure"), QStringLiteral("overview"));
    EXPECT_EQ(pageOfText("CPU"), QStringLiteral("cpu"));
    EXPECT_EQ(pageOfText("412 GB"), QStringLiteral("disk"));
    EXPECT_EQ(pageOfText("Top apps by memory"), QStringLiteral("memory"));
    EXPECT_EQ(pageOfText("Code"), QStringLiteral("memory"));
    EXPECT_EQ(pageOfText("82"), QStringLiteral("overview"));
    // A point outside the widget links to no page.
    EXPECT_EQ(drawn.pageAt(QPointF(-1, -1)), std::nullopt);
}

TEST(LargeView, AFileFarLargerThanUsualDrawsOnlyWhatFits)
{
    // A score beyond 100, tens of thousands of fixes and apps, a thousand tiles, 200000 chart
    // points and a 100000-character label must still draw only what fits.
    WidgetSnapshot snapshot = sample(120);
    const WidgetSnapshot::Fix fix = snapshot.fixes.first();
    for (int i = 0; i < 10000; ++i) snapshot.fixes.append(fix);
    for (int i = 0; i < 10000; ++i) snapshot.apps.append(snapshot.apps.first());
    for (int i = 0; i < 1000; ++i) snapshot.tiles.append(snapshot.tiles.first());
    snapshot.tiles.first().points = QList<double>(200000, 3.0);
    snapshot.label = QString(100000, QLatin1Char('W'));

    const auto drawn = renderWidget({now, snapshot}, WidgetFamily::systemLarge);

    // counts() reports how many fixes, apps and tiles fit in the 332 x 350 content area: 3 to 8
    // fixes, at least one app, at most 5 tiles.
    const LargeView::Counts counts = LargeView{snapshot, false, false}.counts(QRectF(0, 0, 332, 350));
    EXPECT_GE(counts.fixes, 3);
    EXPECT_LE(counts.fixes, 8);
    EXPECT_GE(counts.apps, 1);
    EXPECT_LE(counts.tiles, 5);
    EXPECT_LT(drawn.texts.size(), 80);
    EXPECT_LT(drawn.regions.size(), 20);
}

// The colour most of a text's box shows: the ground under the text, whatever tint or tile it is.
QColor groundOf(const QImage& image, const QRectF& box)
{
    // Pixels are bucketed by colour with each channel cut to its top 4 bits, so antialiased
    // near-shades merge; the key packs the three nibbles into 12 bits, e.g. F5 F5 F7 gives 0xFFF.
    QHash<int, QList<QRgb>> buckets;
    // Clipping to the image keeps a box that spills past an edge from reading outside it; a box
    // wholly outside yields no pixels and an invalid colour.
    const QRect pixels = box.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            buckets[(qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | (qBlue(p) >> 4)].append(p);
        }
    QList<QRgb> most;
    for (const auto& bucket : std::as_const(buckets))
        if (bucket.size() > most.size()) most = bucket;
    // The first pixel of the largest bucket stands for the ground; on a tie the bucket the hash
    // visits first wins.
    return most.isEmpty() ? QColor() : QColor::fromRgb(most.first());
}

TEST(HealthWidgetView, EveryTextReadsAtFourAndAHalfToOneInLightAndDark)
{
    // Light and dark palettes are set by hand so the result does not depend on the system theme.
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF7));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::WindowText, QColor(0xF5, 0xF5, 0xF7));
    for (const QPalette& palette : {light, dark}) {
        for (const WidgetFamily family : OrvalisWidget::supportedFamilies()) {
            const QSizeF size = widgetSize(family);
            // Unlike renderWidget, the image starts in the palette's base colour, so translucent
            // backgrounds are judged against a real ground.
            QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(palette.color(QPalette::Base));
            QPainter painter(&image);
            WidgetCanvas canvas(painter, palette);
            HealthWidgetView{{now, sample()}, family, false}.paint(canvas, QRectF(QPointF(0, 0), size));
            painter.end();
            for (const DrawnText& text : canvas.texts()) {
                const QColor ground = groundOf(image, text.rect);
                // Text colour may be translucent, so it is blended over the measured ground before
                // the ratio is taken.
                const QColor ink = Style::composited(text.color, ground);
                EXPECT_GE(Style::contrastRatio(ink, ground), 4.5)
                    << qPrintable(text.text) << " in " << (Style::isDark(palette) ? "dark" : "light") << " ink "
                    << qPrintable(ink.name()) << " on " << qPrintable(ground.name());
            }
        }
    }
}

} // namespace
} // namespace orvalis

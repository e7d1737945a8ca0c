/*
 * Checks how the tray label turns the score, processor and memory figures into a symbol name,
 * text, a tooltip and a square picture. It also checks how the tray item decides when to redraw,
 * and what its click and menu do. The MenuBarLabel tests call the static helpers directly and
 * judge pictures by counting opaque pixels or by drawing them over sample panel colours. The
 * TrayItem tests drive a MenuBarState through `pass`, which updates the state and then processes
 * queued events, so any redraw has happened before redraws() or toolTip() is read. The fixture
 * keeps its settings file in a temporary folder, so each test starts with no stored style.
 */
#include "app/App/Shell/MenuBarLabel.h"
#include "app/App/Shell/TrayItem.h"
#include "app/Model/MenuBarState.h"
#include "platform/runtime/Settings.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace orvalis {
namespace {

// Counts pixels more than half opaque (alpha above 128 of 255), ignoring colour, so pictures drawn
// in any tones can be compared by the area they cover.
int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
    return count;
}

// Shared tone pair, black first and white second, used wherever a test only compares shapes.
const MenuBarLabel::Tones black{Qt::black, Qt::white};

// The grey level a pixel shows, whatever its opacity.
int luminance(QRgb pixel)
{
    // qUnpremultiply scales the colour channels back up by alpha: a premultiplied pixel with alpha
    // 128 and channels 64 becomes about 127, so qGray reads about 127 rather than 64.
    return qGray(qUnpremultiply(pixel));
}

TEST(MenuBarLabel, HeartFillsBelowSeventyFiveAndFiguresReadAsWritten)
{
    // The switch lies between 74 and 75, and 0 falls on the filled side, so the rule is "below
    // 75".
    EXPECT_EQ(MenuBarLabel::iconSymbol(74), "heart.fill");
    EXPECT_EQ(MenuBarLabel::iconSymbol(75), "heart");
    EXPECT_EQ(MenuBarLabel::iconSymbol(0), "heart.fill");
    const QImage filled = MenuBarLabel::picture(MenuBarStyle::icon, {74, 0, 0, {}}, black, 64);
    const QImage outline = MenuBarLabel::picture(MenuBarStyle::icon, {75, 0, 0, {}}, black, 64);
    // Filled against outline is judged by area: at 64 px the filled heart must cover more than
    // twice the opaque pixels of the outline.
    EXPECT_GT(inkedPixels(filled), 2 * inkedPixels(outline));

    const MenuBarFigures figures{87, 23, 61, {10, 20}};
    // The first three figures show up as score, processor and memory; the trailing list is never
    // part of the text.
    EXPECT_EQ(MenuBarLabel::text(MenuBarStyle::score, figures), "87");
    EXPECT_EQ(MenuBarLabel::text(MenuBarStyle::cpuAndMemory, figures), QString::fromUtf8("23% · 61%"));
    EXPECT_EQ(MenuBarLabel::text(MenuBarStyle::icon, figures), "");
    // The square tray picture cannot hold every figure, so the tooltip does.
    EXPECT_TRUE(MenuBarLabel::toolTip(MenuBarStyle::score, figures).contains("87"));
    EXPECT_TRUE(MenuBarLabel::toolTip(MenuBarStyle::graphs, figures).contains("23%"));
    EXPECT_TRUE(MenuBarLabel::toolTip(MenuBarStyle::graphs, figures).contains("61%"));
    // At the small sizes tray hosts use, the graph still spans the square: bars at the left,
    // the full memory gauge at the right.
    const QImage graph = MenuBarLabel::picture(MenuBarStyle::graphs, {100, 0, 100, {100, 100}}, black, 22);
    EXPECT_GT(qAlpha(graph.pixel(0, 11)), 64);
    EXPECT_GT(qAlpha(graph.pixel(20, 11)), 64);
    EXPECT_EQ(qAlpha(graph.pixel(10, 11)), 0);
    // Every style must draw something at 32 px, including icon, whose text is empty; the style's
    // raw name labels a failure.
    for (MenuBarStyle style : allCases<MenuBarStyle>()) {
        EXPECT_GT(inkedPixels(MenuBarLabel::picture(style, figures, black, 32)), 0) << rawValue(style).toStdString();
    }
}

TEST(MenuBarLabel, TrayPictureStandsOutOnDarkAndLightPanels)
{
    // A picture stands out when enough of it is far lighter or darker than the panel: a dark
    // glyph with a faint light halo does not, on a dark panel.
    const MenuBarFigures figures{87, 23, 61, {10, 40, 90, 60}};
    for (MenuBarStyle style : allCases<MenuBarStyle>()) {
        for (int pixels : {22, 44}) {
            // trayPicture takes no panel or tone argument, so one picture has to read on all four
            // panels below: two dark greys, a near-white and white.
            const QImage picture = MenuBarLabel::trayPicture(style, figures, pixels);
            ASSERT_EQ(picture.size(), QSize(pixels, pixels));
            for (const QColor panel : {QColor(0x20, 0x20, 0x20), QColor(0x3C, 0x3F, 0x41), QColor(0xEF, 0xEF, 0xEF), QColor(Qt::white)}) {
                // The picture is drawn over a solid panel so that the check sees blended colours,
                // not the raw picture.
                QImage shown(picture.size(), QImage::Format_ARGB32_Premultiplied);
                shown.fill(panel);
                QPainter(&shown).drawImage(0, 0, picture);
                int silhouette = 0;
                int standingOut = 0;
                for (int y = 0; y < pixels; ++y) {
                    for (int x = 0; x < pixels; ++x) {
                        // Only pixels the picture touches form the silhouette; fully clear ones
                        // show the panel and would dilute the ratio.
                        if (qAlpha(picture.pixel(x, y)) == 0) continue;
                        ++silhouette;
                        // A pixel stands out when its shown grey is at least 150 away from the
                        // panel's HSL lightness, both on a 0 to 255 scale.
                        if (std::abs(luminance(shown.pixel(x, y)) - panel.lightness()) >= 150) ++standingOut;
                    }
                }
                EXPECT_GT(silhouette, 0);
                // The bar is the larger of the side length and 5% of the silhouette: a 400-pixel
                // silhouette at 22 px needs 22, and a 1000-pixel one at 22 px needs 50.
                EXPECT_GE(standingOut, std::max(pixels, silhouette / 20))
                    << rawValue(style).toStdString() << " at " << pixels << " px on " << panel.name().toStdString();
            }
        }
    }
}

TEST(MenuBarLabel, ScoreStaysInsideTheHeart)
{
    // With these tones the figure comes out dark, which is how the loop below tells its pixels
    // from the light heart.
    const MenuBarLabel::Tones tones{Qt::white, Qt::black};
    for (int pixels : {22, 32, 64}) {
        // Reference silhouette: the icon style at score 0, which the first test shows is the
        // filled heart.
        const QImage heart = MenuBarLabel::picture(MenuBarStyle::icon, {0, 0, 0, {}}, tones, pixels);
        // Three-digit, two-digit and one-digit scores.
        for (int score : {100, 88, 7}) {
            const QImage picture = MenuBarLabel::picture(MenuBarStyle::score, {score, 0, 0, {}}, tones, pixels);
            int figure = 0;
            int outside = 0;
            for (int y = 0; y < pixels; ++y) {
                for (int x = 0; x < pixels; ++x) {
                    const QRgb pixel = picture.pixel(x, y);
                    // Any trace of the dark figure must lie where the heart is solid.
                    if (qAlpha(pixel) == 0 || luminance(pixel) > 200) continue;
                    ++figure;
                    // Any dark pixel over a heart pixel that is less than fully opaque counts as
                    // outside, so this includes the heart's antialiased edge.
                    if (qAlpha(heart.pixel(x, y)) < 255) ++outside;
                }
            }
            // The figure must actually be drawn: more than pixels / 2 dark pixels, so more than 11
            // at 22 px and more than 32 at 64 px.
            EXPECT_GT(figure, pixels / 2) << score << " at " << pixels << " px";
            EXPECT_EQ(outside, 0) << score << " at " << pixels << " px";
        }
    }
}

// Members are built in declaration order: dir first, then settings with a file inside dir, then
// state, which reads settings.
class TrayItemTest : public testing::Test {
protected:
    // Stores the raw style name; a TrayItem built afterwards, or restyle(), picks it up.
    void useStyle(const QString& raw) { settings.setString(menuBarStyleKey, raw); }
    // One sampling pass with these figures.
    static void pass(MenuBarState& state, int score, int cpu, int memory)
    {
        // cpu is passed again as the last argument, so that value changes whenever the processor
        // figure does.
        state.update(score, cpu, memory, cpu);
        // Lets posted events reach the tray before the caller counts redraws or reads the tooltip.
        QCoreApplication::processEvents();
    }
    void pass(int score, int cpu, int memory) { pass(state, score, cpu, memory); }

    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("Orvalis.conf"))};
    MenuBarState state{settings};
};

TEST_F(TrayItemTest, RedrawsOnlyWhenWhatTheStyleShowsChanged)
{
    // Expected redraws for three processor changes (10, 20, 30) at score 100, then for one pass
    // that drops the score to 60 with cpu unchanged at 30: icon and score ignore cpu, cpuAndMemory
    // ignores the score, and graphs reacts to both.
    struct StyleCase {
        const char* style;
        int redrawsAfterCpuChanges;
        int redrawsAfterScoreChange;
    };
    // Each pass below changes the processor figure; the graph moves with every pass. The
    // score is not shown by the figures styles.
    for (const auto& [style, cpuRedraws, scoreRedraws] :
         {StyleCase{"icon", 0, 1}, StyleCase{"score", 0, 1}, StyleCase{"cpuAndMemory", 3, 0}, StyleCase{"graphs", 3, 1}}) {
        useStyle(QString::fromLatin1(style));
        // A new state for each style, so values left over from an earlier style neither cause nor
        // suppress a redraw.
        MenuBarState fresh(settings);
        TrayItem tray(fresh, settings);
        // Counting starts after construction, so any first draw is not counted.
        const int initial = tray.redraws();
        for (int cpu : {10, 20, 30}) pass(fresh, 100, cpu, 40);
        EXPECT_EQ(tray.redraws() - initial, cpuRedraws) << style;
        const int before = tray.redraws();
        pass(fresh, 60, 30, 40);
        EXPECT_EQ(tray.redraws() - before, scoreRedraws) << style;
    }
}

TEST_F(TrayItemTest, IconStyleIgnoresScoreChangesOnTheSameSideOfTheThreshold)
{
    useStyle(QStringLiteral("icon"));
    TrayItem tray(state, settings);
    const int initial = tray.redraws();
    // 90 and 80 both stay on the outline side of 75, so the picture is unchanged; 74 crosses to
    // the filled heart and draws once.
    pass(90, 5, 5);
    pass(80, 5, 5);
    EXPECT_EQ(tray.redraws(), initial);
    pass(74, 5, 5);
    EXPECT_EQ(tray.redraws(), initial + 1);
}

TEST_F(TrayItemTest, UnknownStoredStyleIsIconAndRestyleShowsValuesPublishedBefore)
{
    // An unknown raw name falls back to the icon style.
    useStyle(QStringLiteral("sparkles"));
    TrayItem tray(state, settings);
    EXPECT_EQ(tray.style(), MenuBarStyle::icon);
    pass(88, 23, 61); // not published in the icon style

    useStyle(QStringLiteral("cpuAndMemory"));
    // restyle re-reads the stored style; the earlier pass under icon did not publish processor and
    // memory, so the tooltip shows 0% until the next pass brings 23 and 61.
    tray.restyle();
    EXPECT_EQ(tray.style(), MenuBarStyle::cpuAndMemory);
    EXPECT_TRUE(tray.toolTip().contains(QString::fromUtf8("CPU 0% · Memory 0%"))) << tray.toolTip().toStdString();
    pass(88, 23, 61);
    EXPECT_TRUE(tray.toolTip().contains(QString::fromUtf8("CPU 23% · Memory 61%"))) << tray.toolTip().toStdString();
}

TEST_F(TrayItemTest, LeftClickRunsThePrimaryActionOrOpensTheWindowAndTheMenuOffersTheRest)
{
    TrayItem tray(state, settings);
    QSignalSpy open(&tray, &TrayItem::openRequested);
    QSignalSpy settingsAsked(&tray, &TrayItem::settingsRequested);
    QSignalSpy quit(&tray, &TrayItem::quitRequested);
    // With no primary action set, a left click emits openRequested.
    tray.activate();
    EXPECT_EQ(open.count(), 1);

    int toggles = 0;
    // Once set, the primary action replaces opening the window; it receives a rectangle, which is
    // ignored here.
    tray.setPrimaryAction([&](const QRect&) { ++toggles; });
    tray.activate();
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(open.count(), 1);

    QStringList titles;
    // Triggering each non-separator action in order checks the titles and the signal each one
    // emits; the open item raises openRequested a second time.
    for (QAction* action : tray.menu()->actions()) {
        if (action->isSeparator()) continue;
        titles.append(action->text());
        action->trigger();
    }
    EXPECT_EQ(titles, (QStringList{"Open Orvalis", QString::fromUtf8("Settings…"), "Quit Orvalis"}));
    EXPECT_EQ(open.count(), 2);
    EXPECT_EQ(settingsAsked.count(), 1);
    EXPECT_EQ(quit.count(), 1);
}

} // namespace
} // namespace orvalis

/*
 * Tests how the menu bar style is stored and read back, and which MenuBarState signals fire under
 * each style. Each test builds a Label with its own temporary settings file and spies on four
 * change signals. It then drives update() with a score, a CPU and a memory value and a CPU history
 * sample, and counts what was emitted. The style is changed by writing the settings key directly,
 * and the state picks up the new style on its next update.
 */
#include "app/Model/MenuBarState.h"
#include "app/Model/MenuBarStyle.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvalis;

namespace {

// Members are built in declaration order: the folder, then the settings inside it, then the state
// over those settings, then spies on the state. Reordering them would build a member from one that
// does not exist yet.
struct Label {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    MenuBarState state{settings};
    QSignalSpy score{&state, &MenuBarState::scoreChanged};
    QSignalSpy cpu{&state, &MenuBarState::cpuChanged};
    QSignalSpy memory{&state, &MenuBarState::memoryChanged};
    QSignalSpy history{&state, &MenuBarState::cpuHistoryChanged};

    // Writes the raw string under the style key, so tests can store values that name no style,
    // such as "sparkles".
    void setStyle(const QString& raw) { settings.setString(menuBarStyleKey, raw); }
};

} // namespace

TEST(MenuBarStyle, RawValuesAndStoredFallback)
{
    // Each case must survive a round trip through its raw string.
    for (MenuBarStyle style : allCases<MenuBarStyle>()) EXPECT_EQ(fromRawValue<MenuBarStyle>(rawValue(style)), style);
    EXPECT_EQ(rawValue(MenuBarStyle::cpuAndMemory), QStringLiteral("cpuAndMemory"));
    EXPECT_EQ(allCases<MenuBarStyle>().size(), 4);

    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.conf")));
    // An empty store, a wrongly cased name ("Graphs") and a bool under the key all fall back to
    // icon; only the exact raw string "graphs" is read as graphs.
    EXPECT_EQ(storedMenuBarStyle(settings), MenuBarStyle::icon);
    settings.setString(menuBarStyleKey, QStringLiteral("Graphs"));
    EXPECT_EQ(storedMenuBarStyle(settings), MenuBarStyle::icon);
    settings.setBool(menuBarStyleKey, true);
    EXPECT_EQ(storedMenuBarStyle(settings), MenuBarStyle::icon);
    settings.setString(menuBarStyleKey, QStringLiteral("graphs"));
    EXPECT_EQ(storedMenuBarStyle(settings), MenuBarStyle::graphs);
}

TEST(MenuBarState, IconAndUnknownStylesPublishOnlyTheScore)
{
    for (const QString& raw : {QStringLiteral("icon"), QStringLiteral("sparkles")}) {
        Label label;
        label.setStyle(raw);
        label.state.update(100, 30, 40, 30.5);
        label.state.update(74, 60, 70, 60.2);
        EXPECT_EQ(label.score.count(), 1) << raw.toStdString();
        EXPECT_EQ(label.state.score(), 74);
        EXPECT_EQ(label.cpu.count() + label.memory.count() + label.history.count(), 0);
        // Under icon or an unknown style, CPU and memory are neither published nor updated, so
        // cpu() keeps its starting value.
        EXPECT_EQ(label.state.cpu(), 0);

        // After switching, the values catch up on the next pass, history included.
        label.setStyle(QStringLiteral("graphs"));
        label.state.update(74, 61, 70, 61.0);
        EXPECT_EQ(label.state.cpu(), 61);
        EXPECT_EQ(label.state.memory(), 70);
        // The history kept the samples from the two passes made under the earlier style, even
        // though it was not published then.
        EXPECT_EQ(label.state.cpuHistory(), (QList<double>{30.5, 60.2, 61.0}));
    }
}

TEST(MenuBarState, NumbersPublishOnChangeAndGraphsEveryPass)
{
    Label label;
    label.setStyle(QStringLiteral("cpuAndMemory"));
    // Both passes carry CPU 5 and memory 50, so each number is published once; cpuAndMemory does
    // not publish the history.
    label.state.update(100, 5, 50, 5.1);
    label.state.update(100, 5, 50, 5.3);
    EXPECT_EQ(label.cpu.count(), 1);
    EXPECT_EQ(label.memory.count(), 1);
    EXPECT_EQ(label.history.count(), 0);

    label.setStyle(QStringLiteral("graphs"));
    // Two earlier samples plus twenty new ones make 22, and only the last historyLength are kept.
    // First 6 and last 19 means the values 6 through 19 remain, so historyLength is 14.
    for (int i = 0; i < 20; ++i) label.state.update(100, 5, 50, double(i));
    EXPECT_EQ(label.history.count(), 20);
    ASSERT_EQ(label.state.cpuHistory().size(), MenuBarState::historyLength);
    EXPECT_EQ(label.state.cpuHistory().first(), 6);
    EXPECT_EQ(label.state.cpuHistory().last(), 19);
}

// The graph's history is published after every pass and held by the label; however long the
// app runs, the lists hold no more room than the graph's length.
TEST(MenuBarState, GraphHistoryKeepsNoMoreRoomThanItsLength)
{
    Label label;
    label.setStyle(QStringLiteral("graphs"));
    QList<double> shown;
    for (int i = 0; i < 1000; ++i) {
        label.state.update(100, 5, 50, double(i));
        shown = label.state.cpuHistory();
    }
    ASSERT_EQ(shown.size(), MenuBarState::historyLength);
    EXPECT_EQ(shown.first(), 1000 - MenuBarState::historyLength);
    EXPECT_EQ(shown.last(), 999);
    // The capacity bound checks that the list does not keep growing behind a fixed-size view after
    // 1000 passes.
    EXPECT_LE(shown.capacity(), 2 * MenuBarState::historyLength);
}

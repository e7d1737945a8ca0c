/*
 * Drives the shell's lifecycle through AppDelegate and MainWindow, using stub hooks that only
 * record what they are asked. AppDelegate is checked for when it calls its show callback: on a
 * first launch, on each reopen and for page links, with the launched flag carried between runs in
 * a settings file. MainWindow gets an Environment of counting lambdas, and the fixture installs an
 * icon provider that counts lookups. Tests can then see builds, selections, wakes, memory release
 * and icon-cache clearing as the window is shown, closed and shown again. Window sizing is checked
 * against the screen's free area.
 */
#include "app/App/Shell/AppDelegate.h"
#include "app/App/Shell/MainWindow.h"
#include "app/UI/Kit/IconCache.h"
#include "platform/runtime/Settings.h"

#include <QMainWindow>
#include <QScreen>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace orvalis {
namespace {

using Shown = std::vector<std::optional<SidebarItem>>;

TEST(AppDelegate, OpensTheWindowOnTheFirstLaunchOnlyAndOnEveryReopen)
{
    QTemporaryDir dir;
    // Both launches below open this same file, so the flag written in the first run is what the
    // second reads.
    const QString file = dir.filePath(QStringLiteral("Orvalis.conf"));
    Shown shown;
    {
        // Scoped so the first delegate and Settings are gone before the second run opens the same
        // file.
        Settings settings(file);
        AppDelegate delegate(settings, [&](std::optional<SidebarItem> item) {
            shown.push_back(item);
            settings.setBool(AppDelegate::hasLaunchedKey, true); // as the window does
        });
        // No launched flag is stored yet, so finishing the launch shows the window with no item.
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(shown, Shown{std::nullopt});
    }
    // The next launch reads the flag from the file and stays in the tray...
    Settings settings(file);
    AppDelegate delegate(settings, [&](std::optional<SidebarItem> item) { shown.push_back(item); });
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(shown.size(), 1u);
    // ...until it is started again, whether or not a window is up.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_EQ(shown, (Shown{std::nullopt, std::nullopt, std::nullopt}));

    // Across both calls exactly one show is added, taking the count from 3 to 4, and it is for
    // cpu; the other links lead to none.
    delegate.openUrls({QStringLiteral("https://page/cpu"), QStringLiteral("orvalis://page/cpu"),
                       QStringLiteral("orvalis://page/disk")});
    delegate.openUrls({QStringLiteral("orvalis://elsewhere/cpu")});
    EXPECT_EQ(shown.back(), SidebarItem::cpu);
    EXPECT_EQ(shown.size(), 4u);
}

// Counts each icon the cache has to ask its provider for, through a counter the fixture owns, and
// returns an empty icon.
class WindowIcons : public IconProvider {
public:
    explicit WindowIcons(int* asked) : asked_(asked) {}
    QIcon iconForPath(const QString&) override
    {
        ++*asked_;
        return {};
    }

private:
    int* asked_;
};

class MainWindowTest : public testing::Test {
protected:
    // Installed before each test, so every IconCache lookup that reaches the provider raises
    // iconsAsked.
    void SetUp() override { IconCache::setProvider(std::make_unique<WindowIcons>(&iconsAsked)); }
    // Removed again because the provider points at this fixture's counter, which ends with the
    // test.
    void TearDown() override { IconCache::setProvider(nullptr); }

    // Hooks that record each call: selections in order, counts of wakes and releases, and every
    // content widget created.
    MainWindow::Environment environment()
    {
        MainWindow::Environment env;
        env.settings = &settings;
        env.select = [this](SidebarItem item) { selected.push_back(item); };
        env.wake = [this] { ++wakes; };
        env.makeContent = [this] {
            auto content = std::make_unique<QWidget>();
            content->setMinimumSize(720, 520);
            // Held through QPointer so a page deleted with its window reads as null.
            contents.push_back(content.get());
            return content;
        };
        env.releaseMemory = [this] { ++releases; };
        return env;
    }

    // Declared before settings so the folder exists when settings is built with a path inside it.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("Orvalis.conf"))};
    std::vector<SidebarItem> selected;
    std::vector<QPointer<QWidget>> contents;
    int wakes = 0;
    int releases = 0;
    int iconsAsked = 0;
};

TEST_F(MainWindowTest, ShowBuildsOnceSelectsWakesAndRecordsTheLaunch)
{
    MainWindow main(environment());
    main.show();
    ASSERT_NE(main.window(), nullptr);
    EXPECT_TRUE(main.window()->isVisible());
    // The default size, cut to the screen's free area (the test screen is smaller).
    const QRect available = main.window()->screen()->availableGeometry();
    // The default size, cut to the free area less the frame allowance.
    EXPECT_EQ(main.window()->size(), MainWindow::defaultSize.boundedTo(available.size() - MainWindow::frameAllowance));
    EXPECT_TRUE(available.contains(main.window()->frameGeometry()));
    EXPECT_TRUE(selected.empty()) << "no item keeps the page shown last";
    EXPECT_EQ(settings.boolValue(AppDelegate::hasLaunchedKey), true);

    QMainWindow* first = main.window();
    // A second show with an item reuses the window and its content, selects cpu and wakes again:
    // two shows, two wakes.
    main.show(SidebarItem::cpu);
    EXPECT_EQ(main.window(), first);
    EXPECT_EQ(contents.size(), 1u);
    EXPECT_EQ(selected, std::vector<SidebarItem>{SidebarItem::cpu});
    EXPECT_EQ(wakes, 2);
}

TEST_F(MainWindowTest, ClosingReleasesTheWindowAndTheIconCacheAndTheNextShowRestoresTheFrame)
{
    MainWindow main(environment());
    // Spy set up before closing, since the release arrives later through the event loop.
    QSignalSpy released(&main, &MainWindow::released);
    main.show();
    main.window()->resize(760, 540);
    // One lookup fills the cache, so a second lookup only reaches the provider if the cache was
    // emptied.
    IconCache::icon(QStringLiteral("/usr/share/applications/a.desktop"));
    ASSERT_EQ(iconsAsked, 1);

    main.window()->close();
    // Waits up to 2 s for the release that the close sets off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return released.count() == 1; }, 2000));
    EXPECT_EQ(main.window(), nullptr);
    EXPECT_EQ(contents.front(), nullptr) << "the page tree goes with the window";
    EXPECT_EQ(releases, 1);
    IconCache::icon(QStringLiteral("/usr/share/applications/a.desktop"));
    EXPECT_EQ(iconsAsked, 2) << "the icon cache was emptied";

    main.show();
    ASSERT_NE(main.window(), nullptr);
    EXPECT_EQ(contents.size(), 2u) << "a fresh window has fresh pages";
    // The size set before the close comes back in the new window.
    EXPECT_EQ(main.window()->size(), QSize(760, 540));
}

TEST(MainWindowSize, FitsTheScreensFreeAreaButNotBelowTheMinimum)
{
    const QSize minimum(720, 540);
    struct Case {
        QSize available;
        QSize expected;
    };
    // E.g. 1024x600 expects 1008x552, 16 and 48 less; 1366x741 keeps the 1100 width and drops to
    // 693 high; 683x370 less the same would fall below the minimum, so 720x540 is returned.
    for (const auto& [available, expected] : {Case{{1366, 741}, {1100, 693}}, Case{{2560, 1400}, {1100, 760}},
                                              Case{{1024, 600}, {1008, 552}}, Case{{683, 370}, {720, 540}}}) {
        EXPECT_EQ(MainWindow::fittedSize(MainWindow::defaultSize, minimum, available), expected) << available.height();
    }
}

TEST_F(MainWindowTest, AScreenSmallerThanTheMinimumStillHoldsTheWholeWindow)
{
    MainWindow::Environment env = environment();
    // Content far larger than the test screen, and not added to contents.
    env.makeContent = [] {
        auto content = std::make_unique<QWidget>();
        content->setMinimumSize(4000, 3000);
        return content;
    };
    MainWindow main(std::move(env));
    main.show();
    const QRect available = main.window()->screen()->availableGeometry();
    // The frame stays inside the free area even though the content asks for more.
    EXPECT_TRUE(available.contains(main.window()->frameGeometry())) << main.window()->width() << "x" << main.window()->height();
}

TEST_F(MainWindowTest, AShowRightAfterACloseKeepsTheWindow)
{
    MainWindow main(environment());
    main.show();
    main.window()->close();
    // Shown again before the release that the close set off has run.
    main.show(SidebarItem::memory);
    // Gives that pending release 50 ms; it must not take down the window that is back up.
    QTest::qWait(50);
    ASSERT_NE(main.window(), nullptr);
    EXPECT_TRUE(main.window()->isVisible());
    EXPECT_EQ(releases, 0);
}

} // namespace
} // namespace orvalis

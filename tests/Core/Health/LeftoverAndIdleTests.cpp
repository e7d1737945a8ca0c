/*
 * Tests the startup-leftover rules, the cached leftover count and the dev-server idle edge.
 * StartupLeftover::isLeftover gets an injected existence check and search path, so each case
 * decides what exists. CachedLeftoverCount adds a FakeClock and counts disk lookups to show when
 * an earlier answer is reused. The real-disk test runs StartupLeftover::existsOnDisk against a
 * temporary directory.
 */
#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Startup/CachedLeftoverCount.h"
#include "app/Core/Startup/StartupLeftover.h"
#include "platform/fake/FakeClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace orvalis {
namespace {

// Label and file path are fixed, so items built with the same program are alike in every field.
StartupItem itemRunning(std::optional<QString> program)
{
    StartupItem item;
    item.label = QStringLiteral("org.example.agent");
    item.filePath = QStringLiteral("/home/u/.config/autostart/agent.desktop");
    item.program = std::move(program);
    return item;
}

TEST(StartupLeftover, OnlyAProgramShownToBeGoneIsALeftover)
{
    const QSet<QString> existing{QStringLiteral("/usr/bin/present"), QStringLiteral("/opt/tools/onpath")};
    const StartupLeftover::FileExists exists = [&](const QString& path) { return existing.contains(path); };
    const QStringList path{QStringLiteral("/usr/local/bin"), QStringLiteral("/opt/tools/")};

    struct Case {
        const char* name;
        std::optional<QString> program;
        bool leftover;
    };
    // Only absolute paths and bare names are judged: a missing or empty program, or a relative
    // path with a folder (including ../), is not a leftover; a bare name counts only if no search
    // folder holds it, and "/opt/tools/" with its trailing slash still finds onpath.
    const Case cases[] = {
        {"absolute, present", QStringLiteral("/usr/bin/present"), false},
        {"absolute, gone", QStringLiteral("/usr/bin/gone"), true},
        {"no program", std::nullopt, false},
        {"empty program", QString(), false},
        {"bare name found on the path", QStringLiteral("onpath"), false},
        {"bare name found nowhere", QStringLiteral("uninstalled"), true},
        {"relative with a folder", QStringLiteral("bin/gone"), false},
        {"climbing out of a folder", QStringLiteral("../../usr/bin/gone"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartupLeftover::isLeftover(itemRunning(c.program), exists, path), c.leftover) << c.name;
    }
    // Without a search path a bare name cannot be judged.
    EXPECT_FALSE(StartupLeftover::isLeftover(itemRunning(QStringLiteral("uninstalled")), exists, {}));
}

TEST(CachedLeftoverCount, ChangedEntriesCountAtOnceAndChangedDisksWithinTheInterval)
{
    FakeClock clock;
    QSet<QString> existing{QStringLiteral("/usr/bin/kept"), QStringLiteral("/usr/bin/onpath")};
    int lookups = 0;
    CachedLeftoverCount leftovers(clock, [&](const QString& path) {
        ++lookups;
        return existing.contains(path);
    }, {QStringLiteral("/usr/bin")});
    const auto entries = [] {
        return QList<StartupItem>{itemRunning(QStringLiteral("/usr/bin/kept")), itemRunning(QStringLiteral("onpath"))};
    };
    const QList<StartupItem> items = entries();

    // Each program is looked up once: /usr/bin/kept directly and onpath as /usr/bin/onpath.
    EXPECT_EQ(leftovers.count(items), 0);
    EXPECT_EQ(lookups, 2);
    // An uninstalled program: the disk is not asked again until the interval has passed.
    existing.remove(QStringLiteral("/usr/bin/kept"));
    existing.remove(QStringLiteral("/usr/bin/onpath"));
    // One second short of recheckSeconds, the cached 0 comes back with no lookups; at exactly
    // recheckSeconds the disk is asked again.
    clock.advance(CachedLeftoverCount::recheckSeconds - 1);
    EXPECT_EQ(leftovers.count(entries()), 0); // equal entries read afresh are the same entries
    EXPECT_EQ(lookups, 2);
    clock.advance(1);
    EXPECT_EQ(leftovers.count(items), 2);
    // Reinstalled: seen within the interval too.
    existing.insert(QStringLiteral("/usr/bin/onpath"));
    clock.advance(CachedLeftoverCount::recheckSeconds);
    EXPECT_EQ(leftovers.count(items), 1);

    // Other entries are counted at once, whatever the time.
    const QList<StartupItem> more = items + QList<StartupItem>{itemRunning(QStringLiteral("/opt/gone"))};
    // A different list is looked up at once: kept and /opt/gone are missing, which gives 2.
    EXPECT_EQ(leftovers.count(more), 2);
    EXPECT_EQ(leftovers.count(items), 1);
    EXPECT_EQ(leftovers.count({}), 0);
}

TEST(StartupLeftover, RealFileSystemCountsDirectoriesAsExisting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("tool")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList path{dir.path()};

    // A directory given as the program counts as existing, the empty file "tool" is found through
    // the search path, and a missing file is a leftover.
    EXPECT_FALSE(StartupLeftover::isLeftover(itemRunning(dir.path()), StartupLeftover::existsOnDisk, path));
    EXPECT_FALSE(StartupLeftover::isLeftover(itemRunning(QStringLiteral("tool")), StartupLeftover::existsOnDisk, path));
    EXPECT_TRUE(StartupLeftover::isLeftover(itemRunning(dir.filePath(QStringLiteral("gone"))),
                                            StartupLeftover::existsOnDisk, path));
    const QList<StartupItem> items{itemRunning(dir.filePath(QStringLiteral("gone"))), itemRunning(std::nullopt),
                                   itemRunning(QStringLiteral("also-gone"))};
    // The missing file and the bare name also-gone count, and the entry without a program does
    // not, which gives 2.
    EXPECT_EQ(StartupLeftover::leftoverCount(items, StartupLeftover::existsOnDisk, path), 2);
}

TEST(DevServerIdle, IdleOnlyStrictlyAfterHalfAnHour)
{
    DevServer server;
    server.lastActive = Date::fromSecondsSince1970(1'000'000);
    // Exactly 1800 s after lastActive is not idle while 1800.5 s is, and a time 60 s before
    // lastActive is not idle.
    EXPECT_FALSE(isIdle(server, server.lastActive.addingSeconds(1800)));
    EXPECT_TRUE(isIdle(server, server.lastActive.addingSeconds(1800.5)));
    EXPECT_FALSE(isIdle(server, server.lastActive.addingSeconds(-60)));
}

} // namespace
} // namespace orvalis

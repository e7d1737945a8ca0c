/*
 * Tests LinuxProcessSource against a fixture /proc. It covers listing pids, reading each kind of
 * process (a normal one, a kernel thread, a zombie, one with an unreadable io file), start times
 * on the wall clock, and scope-based app ownership. One DesktopEntries instance is shared by the
 * source and the tests, so the names resolved there show up in the source's app info. A final test
 * runs ProcessSampler over the same fixture to check how processes are grouped by desktop entry.
 */
#include "app/Core/Processes/ProcessSampler.h"
#include "platform/linux/process/LinuxOwnerRules.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace orvalis {
namespace {

const QString fixtureRoot = QStringLiteral(ORVALIS_TEST_FIXTURES_ROOT "/proc");
const QString editorEntry = QStringLiteral("/usr/share/applications/org.example.Editor.desktop");

// Converts clock ticks to nanoseconds with integer division by the tick rate; at 100 ticks per
// second, 1000 ticks give 10,000,000,000 ns.
quint64 ticks(quint64 count)
{
    return count * (1'000'000'000ull / quint64(sysconf(_SC_CLK_TCK)));
}

class LinuxProcessSourceTest : public testing::Test {
protected:
    std::shared_ptr<DesktopEntries> entries = std::make_shared<DesktopEntries>(
        fixtureRoot, QStringList{"/usr/share"}, QStringList{"/usr/bin"}, QStringLiteral("de"));
    // The source and the fixture share the same entries, so names resolved there appear in the
    // source's app info.
    LinuxProcessSource source{fixtureRoot, entries};
};

TEST_F(LinuxProcessSourceTest, ListsNumericEntriesOnly)
{
    // Compared in order, with non-numeric folder names in the fixture left out.
    EXPECT_EQ(source.allPIDs(), (QList<qint32>{2, 100, 101, 300, 400}));
}

TEST_F(LinuxProcessSourceTest, ReadsEachKindOfProcess)
{
    struct Case {
        qint32 pid;
        QString comm;
        qint32 ppid;
        quint64 start;
        std::optional<quint64> footprint; // absent: denied
        QString path;
    };
    // The first name holds ')', '(' and spaces, which the stat line wraps in parentheses, so
    // reading it must not stop at the first ')'.
    const Case cases[] = {
        {100, "my ) (app x", 1, ticks(1000), 1000 * 1024, "/opt/editor/bin/editor"}, // " (deleted)" dropped
        {2, "kthreadd", 0, ticks(2), 0, ""},                                       // kernel thread
        {300, "defunct", 100, ticks(1200), 0, ""},                                  // zombie
        {400, "otherd", 1, ticks(900), std::nullopt, ""},                           // io unreadable
    };
    for (const Case& c : cases) {
        const ProcessReading reading = source.read(c.pid);
        EXPECT_TRUE(reading.hasInfo) << c.pid;
        EXPECT_EQ(reading.comm, c.comm) << c.pid;
        EXPECT_EQ(reading.ppid, c.ppid) << c.pid;
        EXPECT_EQ(reading.startTime, c.start) << c.pid;
        // Presence is compared first; the footprint is compared only when both sides have a
        // reading.
        EXPECT_EQ(reading.usage.has_value(), c.footprint.has_value()) << c.pid;
        if (reading.usage && c.footprint) {
            EXPECT_EQ(reading.usage->footprint, *c.footprint) << c.pid;
        }
        EXPECT_EQ(source.path(c.pid), c.path) << c.pid;
    }
    EXPECT_EQ(source.read(100).usage->cpuTime, ticks(200));
    EXPECT_FALSE(source.read(999).hasInfo);
    EXPECT_EQ(source.workingDirectory(100), QString("/home/u/project"));
    EXPECT_EQ(source.workingDirectory(400), std::nullopt);
    // The fixture's base of 1,700,000,000 s plus the start in whole seconds. The integer division
    // drops any fraction: at 100 ticks per second this gives 1,700,000,010.
    EXPECT_EQ(source.startSecondsSince1970(100), 1'700'000'000.0 + double(ticks(1000) / 1'000'000'000));
}

TEST_F(LinuxProcessSourceTest, AppScopeMakesTheOldestProcessResponsibleAndTheApplication)
{
    // The listing runs first, as in a sampling pass, before the per-process queries below.
    source.allPIDs();
    EXPECT_EQ(source.responsiblePID(101), 100);
    EXPECT_EQ(source.responsiblePID(400), std::nullopt); // a login session is no app
    EXPECT_EQ(source.launchedEntryID(101), "org.example.Editor");

    const QList<RunningApplication> running = source.runningApplications();
    ASSERT_EQ(running.size(), 1);
    // Fields are the pid, the entry path, the entry id and the start time.
    EXPECT_EQ(running[0], (RunningApplication{100, editorEntry, "org.example.Editor", ticks(1000)}));
    EXPECT_EQ(source.bundleInfo(editorEntry)->name, "Bearbeiter");
}

TEST_F(LinuxProcessSourceTest, SamplerGroupsTheFixtureByDesktopEntry)
{
    LinuxOwnerRules rules(source);
    ProcessSampler sampler(source, rules, Clock::system());
    QHash<QString, QList<qint32>> groups;
    QHash<QString, std::optional<qint32>> mainPIDs;
    for (const AppUsage& app : sampler.sample({})) {
        for (const ProcessUsage& process : app.processes) groups[app.id].append(process.pid);
        mainPIDs[app.id] = app.mainPID;
        if (app.id == editorEntry) {
            EXPECT_EQ(app.name, "Bearbeiter");
        }
    }
    EXPECT_EQ(groups.value(editorEntry), (QList<qint32>{100, 101}));
    EXPECT_EQ(mainPIDs.value(editorEntry), 100);
    // Processes tied to no entry end up in the group with this id.
    EXPECT_EQ(groups.value("macOS"), (QList<qint32>{2, 300, 400}));
    // parents maps each child pid to its parent as found during the pass.
    EXPECT_EQ(sampler.parents().value(101), 100);
}

} // namespace
} // namespace orvalis

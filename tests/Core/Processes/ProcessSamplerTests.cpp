/*
 * Tests ProcessSampler using a fake process table, a fake clock and owner rules that map
 * executable folders to desktop apps. pass() samples once and then advances the clock, so the next
 * pass reports rates as counter deltas divided by the elapsed seconds. The fixture's sampler gets
 * a helper callback that records which pids it was asked about and answers from helperAnswers. The
 * core count is set to 8 for each test and reset afterwards.
 */
#include "app/Core/Processes/ProcessSampler.h"
#include "app/Core/Values/CpuCores.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/process/FakeProcessSource.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Nanoseconds in a second, the unit of the CPU, start-time and energy counters here.
constexpr quint64 second = 1'000'000'000;

// The arguments come in a different order from RusageSample's fields: footprint is second, start
// is last. The defaults are a footprint of 1000 and a start at 5 s.
RusageSample usage(quint64 cpuNanos, quint64 footprint = 1000, quint64 start = 5 * second, quint64 read = 0,
                   quint64 written = 0, quint64 energy = 0)
{
    return RusageSample{footprint, cpuNanos, read, written, energy, start};
}

// Desktop apps by the folder of their executables; the system's own programs under /usr/sbin.
class FolderOwnerRules final : public OwnerRules {
public:
    // Each key ends in "/" so that a prefix match covers only that folder, not a sibling with a
    // longer name.
    QMap<QString, Bundle> apps; // folder with its trailing "/" -> app

    QString launchContext(qint32) override { return {}; }
    // Returns the first app, in the QMap's key order, whose folder is a prefix of the path.
    std::optional<Bundle> bundle(const QString& path, const QString&) override
    {
        for (auto it = apps.cbegin(); it != apps.cend(); ++it)
            if (path.startsWith(it.key())) return *it;
        return std::nullopt;
    }
    bool isSystemPath(const QString& path) const override { return path.startsWith(QLatin1String("/usr/sbin/")); }
};

const QString browser = "/usr/share/applications/browser.desktop";
const QString editor = "/usr/share/applications/editor.desktop";

FolderOwnerRules desktopApps()
{
    FolderOwnerRules rules;
    rules.apps.insert("/opt/browser/", {browser, "Browser", false});
    rules.apps.insert("/opt/editor/", {editor, "Editor", false});
    // The third field, set only for Settings, puts its processes under the system's key, as the
    // owner test's second case shows.
    rules.apps.insert("/usr/lib/settings/", {"/usr/share/applications/settings.desktop", "Settings", true});
    return rules;
}

class ProcessSamplerTest : public testing::Test {
protected:
    // Eight cores means CPU use is capped at 800 %. Setting 0 afterwards clears the override for
    // other tests.
    void SetUp() override { setCpuCoresForTesting(8); }
    void TearDown() override { setCpuCoresForTesting(0); }

    // One pass, then the clock moves on by `seconds`.
    QList<AppUsage> pass(double seconds = 2.0)
    {
        QList<AppUsage> apps = sampler.sample(ports);
        clock.advance(seconds);
        return apps;
    }

    static const ProcessUsage* find(const QList<AppUsage>& apps, qint32 pid)
    {
        for (const AppUsage& app : apps)
            for (const ProcessUsage& process : app.processes)
                if (process.pid == pid) return &process;
        return nullptr;
    }

    static const AppUsage* app(const QList<AppUsage>& apps, const QString& key)
    {
        for (const AppUsage& candidate : apps)
            if (candidate.id == key) return &candidate;
        return nullptr;
    }

    FakeProcessSource source;
    FolderOwnerRules rules = desktopApps();
    FakeClock clock;
    QList<QList<qint32>> helperRequests;
    RusageMap helperAnswers;
    QHash<qint32, QList<int>> ports;
    // Every request is appended, so the size of helperRequests counts the passes that asked the
    // helper anything.
    ProcessSampler sampler{source, rules, clock, [this](const QList<qint32>& pids) {
                               helperRequests.append(pids);
                               return helperAnswers;
                           }};
};

TEST_F(ProcessSamplerTest, OwnerOfAnExecutablePath)
{
    struct Case {
        QString path;
        QString comm;
        QString key;
        QString name;
        std::optional<QString> bundlePath;
    };
    // Apps come from the folder rules, and system paths or an empty path go to the system key. Any
    // other program gets "proc:" plus a name. When the file name starts with a numeric character,
    // the name is the folder two levels up: .../claude/versions/2.0.14 gives "claude",
    // /opt/tool/v1/٣run gives "tool", and /a/1.0 gives "/".
    const Case cases[] = {
        {"/opt/browser/helpers/browser-helper", "browser-helper", browser, "Browser", browser},
        {"/usr/lib/settings/settings-daemon", "settings-daemon", "macOS", "macOS", std::nullopt}, // a system app
        {"/usr/local/bin/node", "node", "proc:node", "node", std::nullopt},
        {"/usr/sbin/sshd", "sshd", "macOS", "macOS", std::nullopt},
        {"", "kworker/0:1", "macOS", "macOS", std::nullopt},
        {"/home/u/.local/share/claude/versions/2.0.14", "2.0.14", "proc:claude", "claude", std::nullopt},
        {"/a/1.0", "1.0", "proc:/", "/", std::nullopt},
        {"/opt/tool/v1/٣run", "٣run", "proc:tool", "tool", std::nullopt}, // any numeric character
    };
    for (const Case& c : cases) {
        FakeProcessSource table;
        table.add(10, c.comm, c.path, usage(0));
        // A fresh sampler without a helper callback, so the owner of each case is decided on a
        // first pass with no history.
        ProcessSampler fresh(table, rules, clock);
        const QList<AppUsage> apps = fresh.sample({});
        ASSERT_EQ(apps.size(), 1) << c.path.toStdString();
        EXPECT_EQ(apps[0].id, c.key) << c.path.toStdString();
        EXPECT_EQ(apps[0].name, c.name) << c.path.toStdString();
        EXPECT_EQ(apps[0].bundlePath, c.bundlePath) << c.path.toStdString();
    }
}

TEST_F(ProcessSamplerTest, HelperJoinsTheAppOfItsResponsibleProcess)
{
    source.add(20, "editor", "/opt/editor/editor", usage(0));
    // The renderer's own path would make it "proc:renderer", but its responsible process pulls it
    // into the editor's app, after the editor.
    source.add(21, "renderer", "/opt/shared/renderer", usage(0)).responsiblePID = 20;
    source.add(22, "self", "/opt/shared/self", usage(0)).responsiblePID = 22; // itself: ignored
    const QList<AppUsage> apps = pass();
    const AppUsage* editorApp = app(apps, editor);
    ASSERT_NE(editorApp, nullptr);
    ASSERT_EQ(editorApp->processes.size(), 2);
    EXPECT_EQ(editorApp->processes[1].path, "/opt/shared/renderer");
    EXPECT_NE(app(apps, "proc:self"), nullptr);
}

TEST_F(ProcessSamplerTest, FirstPassHasMemoryButNoRatesSecondPassHasRates)
{
    // On the first pass there is no earlier sample, so only memory is reported and every rate is
    // 0.
    source.add(30, "worker", "/opt/worker", usage(1 * second, 4096, 5 * second, 1000, 2000, 0));
    source.network[30] = {100, 200};
    const QList<AppUsage> firstApps = pass(2.0);
    const ProcessUsage first = *find(firstApps, 30);
    EXPECT_EQ(first.memory, 4096u);
    EXPECT_EQ(first.cpu, 0);
    EXPECT_EQ(first.diskRead, 0);
    EXPECT_EQ(first.netIn, 0);

    // Two seconds later: 1 s of CPU over 2 s gives 50 %, 4000 more bytes read give 2000 per
    // second, writes are unchanged at 0, and 6 s of energy over 2 s gives 3.0.
    source.add(30, "worker", "/opt/worker", usage(2 * second, 4096, 5 * second, 5000, 2000, 6 * second));
    source.network[30] = {300, 150}; // out went down: a closed socket's bytes left the sum
    const QList<AppUsage> secondApps = pass();
    const ProcessUsage second = *find(secondApps, 30);
    EXPECT_DOUBLE_EQ(second.cpu, 50.0);
    EXPECT_DOUBLE_EQ(second.diskRead, 2000.0);
    EXPECT_DOUBLE_EQ(second.diskWrite, 0.0);
    EXPECT_DOUBLE_EQ(second.power, 3.0);
    EXPECT_DOUBLE_EQ(second.netIn, 100.0);
    // Outgoing bytes fell from 200 to 150. A drop counts as 0, never as a negative rate, while
    // incoming bytes rose by 200 over 2 s to give 100.
    EXPECT_DOUBLE_EQ(second.netOut, 0.0);
}

TEST_F(ProcessSamplerTest, ProcessorIsCappedAtAllCoresAndImplausiblePowerDropped)
{
    struct Case {
        quint64 cpuDelta;
        quint64 energyDelta; // over 1 s
        double cpu;
        double power;
    };
    // Over 1 s: 4 s of CPU gives 400 % and an energy delta of 500 is kept. 20 s of CPU gives 2000
    // %, capped at 8 × 100, and an energy delta of 501 is dropped to 0.
    const Case cases[] = {
        {4 * second, 500 * second, 400.0, 500.0},
        {20 * second, 501 * second, 800.0, 0.0}, // 2000 % on 8 cores → 800 %
    };
    for (const Case& c : cases) {
        FakeProcessSource table;
        FakeClock time;
        ProcessSampler fresh(table, rules, time);
        table.add(40, "busy", "/opt/busy", usage(0));
        fresh.sample({});
        time.advance(1.0);
        table.add(40, "busy", "/opt/busy", usage(c.cpuDelta, 1000, 5 * second, 0, 0, c.energyDelta));
        // value(0) yields empty defaults rather than failing if the sampler returned no app.
        const ProcessUsage busy = fresh.sample({}).value(0).processes.value(0);
        EXPECT_DOUBLE_EQ(busy.cpu, c.cpu);
        EXPECT_DOUBLE_EQ(busy.power, c.power);
    }
}

TEST_F(ProcessSamplerTest, ReusedPidIsANewProcessWithNewOwnerAndNoRates)
{
    source.add(50, "python3", "/opt/a/python3", usage(1 * second, 1000, 5 * second));
    source.network[50] = {100, 100};
    pass();
    const int lookups = source.pathLookups;

    // Same pid and command name, but another start time: another program altogether.
    source.add(50, "python3", "/opt/b/tool/versions/3.1", usage(9 * second, 1000, 7 * second));
    source.network[50] = {900, 900};
    const QList<AppUsage> apps = pass();
    const ProcessUsage* reused = find(apps, 50);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->cpu, 0);
    EXPECT_EQ(reused->netIn, 0);
    EXPECT_EQ(reused->path, "/opt/b/tool/versions/3.1");
    EXPECT_GT(source.pathLookups, lookups);
    EXPECT_EQ(sampler.identities().value(50).start, 7 * second);

    // An unchanged identity is not looked up again.
    const int afterNew = source.pathLookups;
    pass();
    EXPECT_EQ(source.pathLookups, afterNew);
}

TEST_F(ProcessSamplerTest, DeniedProcessesAreAskedOfTheHelperOncePerPass)
{
    source.add(60, "mine", "/opt/mine", usage(0));
    // A missing reading marks the process as denied. Its start time still comes from the table,
    // and it is given as 3 s, matching the helper's answer for 61.
    source.add(61, "rootd", "", std::nullopt).reading.startTime = 3 * second;
    source.add(62, "otherd", "", std::nullopt).reading.startTime = 4 * second;
    helperAnswers[61] = usage(1 * second, 7777, 3 * second);
    QList<AppUsage> apps = pass(1.0);
    ASSERT_EQ(helperRequests.size(), 1);
    // Both denied pids go in one request, in listing order.
    EXPECT_EQ(helperRequests[0], (QList<qint32>{61, 62}));
    EXPECT_EQ(find(apps, 61)->memory, 7777u);
    // The helper gave nothing for 62, so it keeps zero memory and is named by its command name.
    EXPECT_EQ(find(apps, 62)->memory, 0u);
    EXPECT_EQ(find(apps, 62)->name, "otherd");

    helperAnswers[61] = usage(2 * second, 7777, 3 * second);
    apps = pass(1.0);
    EXPECT_EQ(helperRequests.size(), 2);
    // One more second of CPU over the 1 s pass gives 100 %.
    EXPECT_DOUBLE_EQ(find(apps, 61)->cpu, 100.0);

    // Nobody denied: no request at all.
    source.remove(61);
    source.remove(62);
    pass();
    // With no denied process the callback is not called, so the count stays at 2.
    EXPECT_EQ(helperRequests.size(), 2);
}

TEST_F(ProcessSamplerTest, AProcessThatEndsLeavesEveryTableAndAReusedPidStartsAfresh)
{
    source.add(90, "a", "/opt/x/a", usage(1 * second)).reading.startTime = 5 * second;
    // The fifth argument makes 90 the parent of 91 and 92.
    source.add(91, "b", "/opt/x/b", usage(0), 90);
    source.add(92, "c", "/opt/x/c", usage(0), 90);
    pass();
    source.remove(91);
    pass();
    EXPECT_EQ(sampler.identities().keys().size(), 2);
    EXPECT_FALSE(sampler.identities().contains(91));
    EXPECT_FALSE(sampler.parents().contains(91));
    EXPECT_EQ(sampler.parents().value(92), 90);

    // The pid comes back as another program: no rate from the old one's counters.
    source.remove(90);
    pass();
    // The CPU counter jumps from 1 s to 9 s, but the start time moved from 5 s to 8 s, so no rate
    // is taken from the old counters.
    source.add(90, "a", "/opt/x/a", usage(9 * second)).reading.startTime = 8 * second;
    const QList<AppUsage> apps = pass(1.0);
    EXPECT_EQ(find(apps, 90)->cpu, 0.0);
    EXPECT_EQ(sampler.identities().value(90).start, 8 * second);
}

TEST_F(ProcessSamplerTest, FirstListedApplicationOfABundleIsItsMainProcess)
{
    const QString bundle = editor;
    source.add(70, "editor", "/opt/editor/editor", usage(0));
    source.add(71, "editor", "/opt/editor/editor", usage(0));
    source.add(72, "node", "/usr/local/bin/node", usage(0), 70);
    // Order matters: 71 is listed first for the bundle, so it is the main process even though 70
    // is also listed. Pid 99 has an empty bundle path but is still recorded.
    source.applications = {{71, bundle, "", 1}, {70, bundle, "", 2}, {99, "", "", 3}};
    const QList<AppUsage> apps = pass();
    EXPECT_EQ(app(apps, bundle)->mainPID, 71);
    // A group without a bundle has no main process.
    EXPECT_EQ(app(apps, "proc:node")->mainPID, std::nullopt);
    EXPECT_EQ(sampler.bundlePathByPID().value(99, "absent"), "");
    EXPECT_EQ(sampler.parents().value(72), 70);

    // The new list replaces the old one: 71 and 99 leave bundlePathByPID, and 70 becomes the main
    // process.
    source.applications = {{70, bundle, "", 2}};
    const QList<AppUsage> later = pass();
    EXPECT_EQ(app(later, bundle)->mainPID, 70);
    EXPECT_EQ(sampler.bundlePathByPID().keys(), QList<qint32>{70});
}

TEST_F(ProcessSamplerTest, ProcessesCarryTheirPortsAndKeepListingOrderInsideAnApp)
{
    // 80 and 81 name 82 as responsible, so all three form "proc:a". They stay in table order 80,
    // 81, 82 even though 82 gives the group its name.
    source.add(80, "b", "/opt/x/b", usage(0)).responsiblePID = 82;
    source.add(81, "c", "/opt/x/c", usage(0)).responsiblePID = 82;
    source.add(82, "a", "/opt/x/a", usage(0));
    ports[81] = {3000, 5173};
    const QList<AppUsage> apps = pass();
    const AppUsage* group = app(apps, "proc:a");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->processes.size(), 3);
    EXPECT_EQ(group->processes[0].pid, 80);
    EXPECT_EQ(group->processes[1].ports, (QList<int>{3000, 5173}));
    // Only pids present in the ports map carry ports. The others get an empty list.
    EXPECT_TRUE(group->processes[2].ports.isEmpty());
}

} // namespace
} // namespace orvalis

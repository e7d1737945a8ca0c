#include "app/Core/DevServers/DevServerScanner.h"

#include "platform/fake/FakeClock.h"
#include "platform/fake/process/FakeProcessSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

namespace orvalis {
namespace {

// Decimal megabytes, so 40 * MB + 5 * MB compares exactly with 45 * MB.
constexpr quint64 MB = 1'000'000;

ProcessUsage usageOf(qint32 pid, const QString& name, quint64 memory, double cpu)
{
    ProcessUsage usage;
    usage.pid = pid;
    usage.name = name;
    usage.memory = memory;
    usage.cpu = cpu;
    return usage;
}

// Desktop applications by executable path.
class FakeApps final : public OwnerRules {
public:
    QStringList executables;
    QString launchContext(qint32) override { return {}; }
    // Only paths listed in executables get a bundle; every other path gets none.
    std::optional<Bundle> bundle(const QString& path, const QString&) override
    {
        if (!executables.contains(path)) return std::nullopt;
        return Bundle{path + QStringLiteral(".desktop"), QStringLiteral("App"), false};
    }
    // No path is a system path here, so this class adds no system exclusions of its own.
    bool isSystemPath(const QString&) const override { return false; }
};

// A home folder with a few projects, a process table, and the usages of one pass.
class ScannerRig : public ::testing::Test {
protected:
    ScannerRig()
    {
        for (const char* folder : {"shop/.git", "shop/web", "shop/api", "blog/.git", "clients/a/web", "clients/b/web"})
            QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder));
        // Each marker is created empty by opening it for writing; the temporary QFile closes at
        // the end of the statement.
        for (const char* marker : {"shop/web/package.json", "shop/api/go.mod", "clients/a/web/package.json",
                                   "clients/b/web/package.json"})
            QFile(home + QLatin1Char('/') + QLatin1String(marker)).open(QIODevice::WriteOnly);
    }

    // A listening process with its working directory below the home (or `absolute` as it is).
    void listen(qint32 pid, const QString& folder, QList<int> ports, const QString& name = QStringLiteral("node"),
                const QString& path = QStringLiteral("/usr/bin/node"), quint64 memory = 10 * MB, double cpu = 0)
    {
        RusageSample usage;
        // The start is pid seconds in nanoseconds, so pid 100 gives startToken 100'000'000'000 and
        // startedAt at boot plus 100 s.
        usage.start = quint64(pid) * 1'000'000'000u;
        source.add(pid, name, path, usage).workingDirectory =
            folder.startsWith(QLatin1Char('/')) ? folder : home + QLatin1Char('/') + folder;
        source.listening.insert(pid, ports);
        usages.insert(pid, usageOf(pid, name, memory, cpu));
    }
    void child(qint32 pid, qint32 parent, quint64 memory, double cpu = 0)
    {
        parents.insert(pid, parent);
        usages.insert(pid, usageOf(pid, QStringLiteral("worker"), memory, cpu));
    }
    // usages and parents are read on each call, so edits between scans take effect.
    QList<DevProject> scan() { return scanner.scan(usages, parents); }
    std::optional<DevServer> find(qint32 pid)
    {
        for (const DevProject& project : scan())
            for (const DevServer& server : project.servers)
                if (server.pid == pid) return server;
        return std::nullopt;
    }

    QTemporaryDir folder;
    // Resolves any symlinks in the temporary path so string comparisons with it are exact.
    QString home = QFileInfo(folder.path()).canonicalFilePath();
    FakeProcessSource source;
    FakeApps apps;
    FakeClock clock;
    QHash<qint32, ProcessUsage> usages;
    QHash<qint32, qint32> parents;
    // Declared last, so the members it is built from are constructed first.
    DevServerScanner scanner{source, &apps, clock, home};
};

TEST_F(ScannerRig, DescribesAServerFromItsFoldersAndProcess)
{
    // Ports 3000 twice and unsorted come out sorted and unique, while portsByPID keeps the raw
    // list. Memory and CPU add over the tree: 40 + 5 MB and 0.5 + 0.25.
    listen(100, "shop/web", {5173, 3000, 3000}, "Python3.12", "/usr/bin/python3.12", 40 * MB, 0.5);
    child(101, 100, 5 * MB, 0.25);
    const std::optional<DevServer> server = find(100);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->name, "web");
    EXPECT_EQ(server->project, "shop");
    EXPECT_EQ(server->directory, home + "/shop/web");
    EXPECT_EQ(server->runtime, "python");
    EXPECT_EQ(server->ports, (QList<int>{3000, 5173}));
    EXPECT_EQ(server->memory, 45 * MB);
    EXPECT_DOUBLE_EQ(server->cpu, 0.75);
    EXPECT_EQ(server->startToken, 100'000'000'000u);
    EXPECT_EQ(server->startedAt, Date::fromSecondsSince1970(source.bootSecondsSince1970 + 100));
    EXPECT_EQ(scanner.portsByPID().value(100), (QList<int>{5173, 3000, 3000}));
}

TEST_F(ScannerRig, SkipsWhatIsNoDevServer)
{
    listen(10, "shop/web", {3000});                                                    // kept
    listen(11, home, {3001});                                                          // the home itself
    listen(12, "/srv/site", {3002});                                                   // outside the home
    listen(13, home + "-other/web", {3003});                                           // a sibling sharing the prefix
    listen(14, "shop/api", {22}, "sshd", "/usr/sbin/sshd");                            // system prefix
    listen(15, "shop/api", {4040}, "ngrok", "/home/x/bin/Ngrok");                      // infrastructure
    listen(16, "shop/api", {9229}, "editor", "/opt/editor/editor");                    // a desktop app
    listen(17, "shop/api", {8000}, "python3", "/usr/bin/python3");                     // interpreter named by an entry
    listen(18, "shop/api", {8001});
    source.processes[18].workingDirectory.reset();                                     // unreadable directory
    listen(19, "blog", {4000}, "hugo", "");                                            // unreadable executable
    // Both listed paths get bundles; the expected result keeps python3 (pid 17) yet drops the
    // editor (pid 16).
    apps.executables = {"/opt/editor/editor", "/usr/bin/python3"};

    QList<qint32> found;
    for (const DevProject& project : scan())
        for (const DevServer& server : project.servers) found.append(server.pid);
    std::sort(found.begin(), found.end());
    // Left are the shop/web node, the python3 in shop/api and the hugo without a readable path.
    EXPECT_EQ(found, (QList<qint32>{10, 17, 19}));
    // Every listener still lands in the port map the process list shows.
    EXPECT_EQ(scanner.portsByPID().size(), 10);
}

TEST_F(ScannerRig, GroupsByProjectNameAndOrdersByMemory)
{
    listen(1000, "shop/web", {3000}, "node", "/usr/bin/node", 100 * MB);
    listen(1001, "shop/api", {8080}, "go", "/home/x/go/bin/api", 300 * MB);
    listen(1002, "blog", {4000}, "hugo", "/usr/bin/hugo", 350 * MB);
    // Two folders named "web" in different places form one project.
    listen(1003, "clients/a/web", {5000}, "node", "/usr/bin/node", 20 * MB);
    listen(1004, "clients/b/web", {5001}, "node", "/usr/bin/node", 30 * MB);
    // A listening child of a listening server is a server of its own and counts in its parent's tree.
    listen(1005, "shop/web", {24678}, "node", "/usr/bin/node", 50 * MB);
    parents.insert(1005, 1000);

    // Servers run largest memory first: 1001 at 300 MB, 1000 at 150 MB (its 100 plus child 1005's
    // 50), then 1005. Projects come out shop, blog (350 MB), web (50 MB).
    const QList<DevProject> projects = scan();
    ASSERT_EQ(projects.size(), 3);
    EXPECT_EQ(projects[0].name, "shop");
    EXPECT_EQ(projects[1].name, "blog");
    EXPECT_EQ(projects[2].name, "web");
    QList<qint32> shop, web;
    for (const DevServer& server : projects[0].servers) shop.append(server.pid);
    for (const DevServer& server : projects[2].servers) web.append(server.pid);
    EXPECT_EQ(shop, (QList<qint32>{1001, 1000, 1005}));
    EXPECT_EQ(projects[0].servers[1].memory, 150 * MB);
    EXPECT_EQ(web, (QList<qint32>{1004, 1003}));
}

TEST_F(ScannerRig, IdleClockStartsAtTheFirstSightingAndFollowsTheTree)
{
    const Date launch = clock.now();
    listen(200, "shop/web", {3000});
    // The first scan happens 60 s after launch, and that scan's time becomes lastActive.
    clock.advance(60);
    listen(300, "blog", {4000});
    // Quiet when first seen: active as of that first scan, whenever the process started.
    ASSERT_EQ(find(200)->lastActive, launch.addingSeconds(60));

    // No CPU for 1800 s leaves lastActive unchanged; exactly 1800 s of quiet is not idle, 1800.5 s
    // is.
    clock.advance(1800);
    DevServer quiet = *find(200);
    EXPECT_EQ(quiet.lastActive, launch.addingSeconds(60));
    EXPECT_FALSE(isIdle(quiet, launch.addingSeconds(1860)));
    EXPECT_TRUE(isIdle(quiet, clock.now().addingSeconds(0.5)));

    // Work done by a child keeps the server active.
    child(301, 300, MB, 4.0);
    clock.advance(10);
    // The child's 4 % CPU counts as work for server 300, so lastActive becomes now.
    EXPECT_EQ(find(300)->lastActive, clock.now());
    usages[301].cpu = 1.0; // exactly 1 % is not work
    clock.advance(10);
    // At 1 % lastActive stays at the previous scan, 10 s back.
    EXPECT_EQ(find(300)->lastActive, clock.now().addingSeconds(-10));

    // Missing from one scan: the next sighting starts a fresh clock.
    source.listening.remove(200);
    clock.advance(10);
    scan();
    source.listening.insert(200, {3000});
    clock.advance(10);
    EXPECT_EQ(find(200)->lastActive, clock.now());
}

TEST_F(ScannerRig, NoListenersEmptiesEverything)
{
    listen(200, "shop/web", {3000});
    clock.advance(100);
    ASSERT_TRUE(find(200));
    // Clearing listeners empties both the projects and the ports map; the next sighting restarts
    // the idle clock at now.
    source.listening.clear();
    EXPECT_TRUE(scan().isEmpty());
    EXPECT_TRUE(scanner.portsByPID().isEmpty());
    source.listening.insert(200, {3000});
    EXPECT_EQ(find(200)->lastActive, clock.now());
}

TEST_F(ScannerRig, UnreadableStartGivesNowAndAServerThatCannotBeStopped)
{
    listen(500, "shop/web", {3000});
    // A start of zero is unreadable: startedAt falls back to now and startToken to 0, and stop
    // refuses without scheduling or signalling.
    source.processes[500].reading.startTime = 0;
    const DevServer server = *find(500);
    EXPECT_EQ(server.startedAt, clock.now());
    EXPECT_EQ(server.startToken, 0u);

    FakeProcessControl control(source);
    EXPECT_EQ(DevServerScanner::stop(server, control, [](auto, auto) { FAIL() << "nothing to schedule"; }),
              DevServerScanner::StopResult::refused);
    EXPECT_TRUE(control.sent.isEmpty());
}

TEST_F(ScannerRig, StopChecksIdentityAndKillsOnlyASurvivor)
{
    listen(600, "shop/web", {3000});
    listen(601, "blog", {4000});
    const DevServer first = *find(600);
    const DevServer second = *find(601);
    FakeProcessControl control(source);
    std::vector<std::function<void()>> pending;
    // The scheduler stores tasks rather than running them, so the test decides when the kill
    // checks fire; each delay must be 3000 ms.
    const DevServerScanner::Scheduler later = [&](std::chrono::milliseconds delay, std::function<void()> task) {
        EXPECT_EQ(delay, std::chrono::milliseconds(3000));
        pending.push_back(std::move(task));
    };

    // A reused pid: same number, another start.
    DevServer stale = first;
    // A start token one off means another process now has the pid: stop reports gone and sends
    // nothing.
    stale.startToken += 1;
    EXPECT_EQ(DevServerScanner::stop(stale, control, later), DevServerScanner::StopResult::gone);
    // Pids 0, 1 and negatives are refused outright.
    for (const qint32 pid : {0, 1, -5}) {
        DevServer refused = first;
        refused.pid = pid;
        EXPECT_EQ(DevServerScanner::stop(refused, control, later), DevServerScanner::StopResult::refused);
    }
    EXPECT_TRUE(control.sent.isEmpty());
    EXPECT_TRUE(pending.empty());

    EXPECT_EQ(DevServerScanner::stop(first, control, later), DevServerScanner::StopResult::signalled);
    EXPECT_EQ(DevServerScanner::stop(second, control, later), DevServerScanner::StopResult::signalled);
    ASSERT_EQ(pending.size(), 2u);
    // Each stop sends SIGTERM at once. With 600 removed before the checks run, only 601 gets
    // SIGKILL.
    source.remove(600); // the first exits on SIGTERM
    for (const auto& task : pending) task();
    EXPECT_EQ(control.sent, (QList<FakeProcessControl::Sent>{{600, SIGTERM}, {601, SIGTERM}, {601, SIGKILL}}));
}

} // namespace
} // namespace orvalis

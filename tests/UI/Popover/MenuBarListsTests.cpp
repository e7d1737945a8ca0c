/*
 * Tests the plain list helpers behind the popover: ranking top apps by a chosen metric with bar
 * fractions, the metric picker's choices, sorting developer servers across projects and finding
 * the idle ones, and the text and link each server row shows. Each test builds plain values with
 * small helpers and compares the results directly. The core count is overridden where CPU figures
 * depend on it.
 */
#include "app/Core/Values/CpuCores.h"
#include "app/UI/Popover/MenuBarLists.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using namespace MenuBarLists;

// Each process also gets the same CPU figure, and memory is divided per process, so app("busy", 0,
// 4, 100) has four processes at 100 CPU each.
AppUsage app(const QString& id, quint64 memory, int processes = 1, double cpu = 0)
{
    AppUsage a{id, id, std::nullopt, std::nullopt, {}};
    for (int i = 0; i < processes; ++i) {
        ProcessUsage process;
        process.pid = 100 + i;
        process.cpu = cpu;
        process.memory = memory / processes;
        a.processes.append(process);
    }
    return a;
}

QStringList ids(const QList<TopAppRow>& rows)
{
    QStringList result;
    for (const TopAppRow& row : rows) result.append(row.app.id);
    return result;
}

TEST(MenuBarTopApps, RanksWithoutTheSystemLargestFirstAndStable)
{
    const QList<AppUsage> apps = {app("macOS", 9000), app("a", 100), app("b", 400), app("c", 100),
                                  app("d", 300), app("e", 50), app("f", 200)};
    // The platform entry is excluded, then memory ranks b 400, d 300, f 200, a 100, c 100; a stays
    // ahead of c by input order and e is dropped as sixth. Each fraction is a figure over the top
    // one: 300/400 = 0.75 and 100/400 = 0.25.
    const QList<TopAppRow> rows = topApps(apps, Metric::memory);
    EXPECT_EQ(ids(rows), (QStringList{"b", "d", "f", "a", "c"}));
    EXPECT_DOUBLE_EQ(rows[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.75);
    EXPECT_DOUBLE_EQ(rows[4].fraction, 0.25);
    EXPECT_DOUBLE_EQ(rows[4].figure, 100);

    EXPECT_TRUE(topApps({app("macOS", 9000)}, Metric::memory).isEmpty());
    EXPECT_TRUE(topApps({}, Metric::cpu).isEmpty());
}

TEST(MenuBarTopApps, AllZeroFiguresLeaveEveryBarEmpty)
{
    // With a top figure of zero each fraction would be 0/0; every bar must come out as exactly
    // zero instead.
    for (const TopAppRow& row : topApps({app("a", 0), app("b", 0)}, Metric::memory)) EXPECT_EQ(row.fraction, 0) << row.app.id.toStdString();
}

TEST(MenuBarTopApps, ProcessorFigureIsAShareOfTheWholeMachine)
{
    // With eight cores, busy sums 4 x 100 = 400, and 400/8 = 50; calm gives 20/8 = 2.5, so its bar
    // is 2.5/50. The override is cleared before any assertion, so an early return from a failed
    // ASSERT cannot leave it set.
    setCpuCoresForTesting(8);
    const QList<TopAppRow> rows = topApps({app("busy", 0, 4, 100), app("calm", 0, 1, 20)}, Metric::cpu);
    setCpuCoresForTesting(0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[0].figure, 50);
    EXPECT_DOUBLE_EQ(rows[1].fraction, 2.5 / 50);
}

TEST(MenuBarTopApps, PickerOffersFourMetricsAndOpensOnMemory)
{
    EXPECT_EQ(pickerMetrics(), (QList<Metric>{Metric::cpu, Metric::memory, Metric::energy, Metric::network}));
    EXPECT_EQ(initialMetric, Metric::memory);
}

DevServer server(qint32 pid, quint64 memory, double idleSeconds, QList<int> ports, Date now)
{
    DevServer s;
    s.pid = pid;
    s.name = QStringLiteral("srv%1").arg(pid);
    s.memory = memory;
    s.ports = std::move(ports);
    // Last activity lies idleSeconds before now, so idleness is measured against the same now that
    // the list is given.
    s.lastActive = now.addingSeconds(-idleSeconds);
    return s;
}

QList<qint32> pids(const QList<DevServer>& servers)
{
    QList<qint32> result;
    for (const DevServer& s : servers) result.append(s.pid);
    return result;
}

TEST(MenuBarDevServers, SortsEveryProjectsServersByMemoryAndFindsTheIdleOnes)
{
    const Date now = Date::fromSecondsSince1970(1'800'000'000);
    const QList<DevProject> projects = {
        {"web", {server(1, 100, 1800, {3000}, now), server(2, 900, 10, {5173, 5174}, now)}},
        {"api", {server(3, 500, 0, {8080}, now), server(4, 100, 1801, {}, now)}},
    };
    const DevServerList list = devServers(projects, now);
    // All servers are merged and sorted by memory: 900, 500, then two at 100, where server 1 keeps
    // its place ahead of server 4.
    EXPECT_EQ(pids(list.servers), (QList<qint32>{2, 3, 1, 4}));
    // Exactly 1800 s is not idle yet; the idle one past the shown three still counts.
    EXPECT_EQ(pids(list.idle), (QList<qint32>{4}));
    EXPECT_EQ(pids(list.shown()), (QList<qint32>{2, 3, 1}));
    EXPECT_EQ(list.more(), 1);
    // Three servers in all fit within the shown three, leaving nothing more.
    EXPECT_EQ(devServers({projects[0], {"x", {server(5, 1, 0, {}, now)}}}, now).more(), 0);
    EXPECT_TRUE(devServers({}, now).servers.isEmpty());

    // An active server shows its memory, while server 4, idle for 1801 s, shows its idle time in
    // whole minutes, 30.
    EXPECT_EQ(serverFigure(list.servers[0], now), "900 B");
    EXPECT_EQ(serverFigure(list.servers[3], now), "idle 30 min");
}

TEST(MenuBarDevServers, PortsTooltipAndLink)
{
    const Date now;
    const DevServer vite = server(1, 0, 0, {5173, 5174}, now);
    const DevServer quiet = server(2, 0, 0, {}, now);
    EXPECT_EQ(portsText(vite), ":5173 :5174");
    EXPECT_EQ(portsText(quiet), "");
    EXPECT_EQ(openTooltip(vite), "Open localhost:5173");
    // With no ports the tooltip keeps only the bare prefix, and no URL is made.
    EXPECT_EQ(openTooltip(quiet), "Open localhost:");
    EXPECT_EQ(localhostUrl(vite), QUrl("http://localhost:5173"));
    EXPECT_EQ(localhostUrl(quiet), std::nullopt);
}

TEST(MenuBarAlerts, AnAlertWithoutAnAppGoesByTheSystemsName)
{
    EXPECT_EQ(alertOwnerName(std::nullopt), "macOS");
    EXPECT_EQ(alertOwnerName(QString("Editor")), "Editor");
}

} // namespace
} // namespace orvalis

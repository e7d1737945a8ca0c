/*
 * Checks that AgentReport::make picks apps by each measure, drops the system-owned app and marks a
 * long-quiet dev server idle. It also checks that a report comes back unchanged through write/read
 * and encode/decode. The decoder must refuse a different version, any field of the wrong kind and
 * truncated input, and the encoder must refuse a NaN value.
 */
#include "app/Core/CommandLine/AgentReport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

namespace orvalis {
namespace {

// Builds an app with exactly one process; its id is "proc:" plus the name, and the disk figure
// goes into diskRead.
AppUsage usage(const QString& name, qint32 pid, double cpu, quint64 memory, double disk)
{
    AppUsage app;
    app.id = QStringLiteral("proc:") + name;
    app.name = name;
    ProcessUsage process;
    process.pid = pid;
    process.cpu = cpu;
    process.memory = memory;
    process.diskRead = disk;
    app.processes = {process};
    return app;
}

TEST(AgentReport, KeepsEveryAppThatLeadsByAnyMeasureAndNoSystemProcess)
{
    SystemSnapshot snapshot = SystemSnapshot::empty(Date::fromSecondsSince1970(1'800'000'000));
    // Many apps light on everything, one heavy on memory only and one on disk only, both at the end.
    for (int i = 0; i < 40; ++i) snapshot.apps.append(usage(QStringLiteral("light%1").arg(i), 100 + i, 1, 1000, 0));
    // 8 << 30 bytes dwarfs the 1000 bytes of each light app, so hog leads on memory while using no
    // CPU.
    snapshot.apps.append(usage(QStringLiteral("hog"), 7, 0, quint64(8) << 30, 0));
    snapshot.apps.append(usage(QStringLiteral("writer"), 8, 0, 10, 5e7));
    AppUsage system = usage(QStringLiteral("kernel"), 2, 90, quint64(9) << 30, 9e9);
    // The system owner key as id is what must exclude this app, though it leads every measure.
    system.id = AppUsage::systemOwnerKey.toString();
    snapshot.apps.append(system);
    DevServer server;
    server.pid = 55;
    server.name = QStringLiteral("api");
    // One second past the idle threshold, counted back from the snapshot date, so the server is
    // expected to be idle.
    server.lastActive = snapshot.date.addingSeconds(-devServerIdleSeconds - 1);
    HealthReport health;
    health.score = 64;

    const AgentReport report = AgentReport::make(health, snapshot, {{QStringLiteral("shop"), {server}}}, 4321);
    QStringList names;
    for (const auto& app : report.apps) names.append(app.name);
    EXPECT_TRUE(names.contains("hog"));
    EXPECT_TRUE(names.contains("writer"));
    EXPECT_FALSE(names.contains("kernel"));
    // Bounds the list at appsPerMeasure picks for each of four measures.
    EXPECT_LE(names.size(), 4 * AgentReport::appsPerMeasure);
    EXPECT_EQ(report.label, health.label());
    ASSERT_EQ(report.servers.size(), 1);
    EXPECT_TRUE(report.servers[0].idle);

    // What is written is read back the same.
    QTemporaryDir dir;
    ASSERT_TRUE(AgentReport::write(report, dir.filePath("status.json")));
    EXPECT_EQ(AgentReport::read(dir.filePath("status.json")), report);
}

TEST(AgentReport, ReadsOnlyAWholeReportOfItsOwnShape)
{
    AgentReport report;
    report.date = Date::fromSecondsSince1970(1'800'000'000.5);
    report.apps = {{"a", 1, 2, 3, 4, 5, 6}};
    report.servers = {{9, "s", "p", "/d", "node", {80}, 1, 2, false}};
    // Dereferences the optional on the assumption that a report with only finite numbers encodes.
    const QByteArray good = *AgentReport::encode(report);
    ASSERT_EQ(AgentReport::decode(good), report);

    // Each pair rewrites one exact substring of the compact encoding; the ASSERT in the loop fails
    // if that text no longer appears.
    const struct {
        const char* from;
        const char* to;
    } breaks[] = {
        {"\"version\":1", "\"version\":2"},
        {"\"score\":0", "\"score\":\"0\""},
        {"\"ports\":[80]", "\"ports\":[\"80\"]"},
        {"\"idle\":false", "\"idle\":0"},
        {"\"name\":\"a\"", "\"name\":null"},
        {"\"fixes\":[]", "\"fixes\":{}"},
    };
    for (const auto& b : breaks) {
        QByteArray broken = good;
        ASSERT_TRUE(broken.contains(b.from)) << b.from;
        broken.replace(b.from, b.to);
        EXPECT_FALSE(AgentReport::decode(broken)) << b.to;
    }
    // Dropping the last byte leaves unfinished JSON, which must fail rather than give a partial
    // report.
    EXPECT_FALSE(AgentReport::decode(good.left(good.size() - 1)));

    // NaN has no JSON form, so encode is expected to return nothing.
    report.apps[0].cpu = std::nan("");
    EXPECT_FALSE(AgentReport::encode(report));
}

} // namespace
} // namespace orvalis

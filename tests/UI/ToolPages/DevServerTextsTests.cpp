/*
 * Checks the text DevServerTexts builds for a server's status, the idle summary, single and bulk
 * stop outcomes, and localhost links. Every server is built around one fixed instant, started
 * three hours earlier and last active a chosen number of seconds before it, so uptime and idle
 * time come out the same on every run.
 */
#include "app/UI/DevServers/DevServerTexts.h"

#include "app/Core/Values/Format.h"
#include "app/UI/Texts/PageTexts.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using StopResult = DevServerScanner::StopResult;

// A fixed instant keeps uptime and idle wording stable.
const Date now = Date::fromSecondsSince1970(1'700'000'000);

// The pid is 100 plus the first port, so ports {8080, 8081} give pid 8180; an empty port list
// gives pid 100.
DevServer server(QString name, QList<int> ports, double idleSeconds, double cpu = 0, quint64 memory = 0)
{
    DevServer made;
    made.pid = 100 + int(ports.value(0));
    made.name = std::move(name);
    made.runtime = QStringLiteral("node");
    made.ports = std::move(ports);
    made.cpu = cpu;
    made.memory = memory;
    made.startedAt = now.addingSeconds(-3 * 3600);
    made.lastActive = now.addingSeconds(-idleSeconds);
    return made;
}

TEST(DevServerTexts, StatusNamesUptimeThenWorkOrIdleness)
{
    struct Case {
        double idleSeconds;
        double cpu;
        const char* expected;
    };
    // From these cases: CPU above 1.0 % reads as working and wins over idleness; idle time must
    // exceed 1800 s, so 2,700 s shows "idle 45 min" and 1,800 s shows nothing.
    const Case cases[] = {
        {45 * 60, 0, "node · up 3 h · idle 45 min"},
        {45 * 60, 1.5, "node · up 3 h · working"}, // busy now, whatever it did earlier
        {1800, 0, "node · up 3 h"},               // exactly 1800 s is not idle yet
        {10, 1.0, "node · up 3 h"},               // 1.0 % is not working
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DevServerTexts::status(server(QStringLiteral("web"), {3000}, c.idleSeconds, c.cpu), now), c.expected)
            << c.expected;
    }
}

TEST(DevServerTexts, IdleSummaryCountsIdleServersAndListsTheirPorts)
{
    // web has been idle 4,000 s and api 10 s, so only web counts as idle.
    DevProject shop{QStringLiteral("shop"),
                    {server(QStringLiteral("web"), {3000, 5173}, 4000, 0, 300'000'000),
                     server(QStringLiteral("api"), {8080}, 10, 0, 200'000'000)}};
    const QList<DevServer> idle = DevServerTexts::idle({shop}, now);
    ASSERT_EQ(idle.size(), 1);
    EXPECT_EQ(DevServerTexts::idleTitle(idle), "1 dev server is running but idle");
    EXPECT_TRUE(DevServerTexts::idleDetail(idle).endsWith("and ports 3000, 5173.")) << DevServerTexts::idleDetail(idle).toStdString();
    EXPECT_EQ(DevServerTexts::rowPorts(idle[0]), "3000 5173");
    EXPECT_EQ(PageTexts::stopIdleMessage({idle[0], shop.servers[1]}), "web :3000,5173\napi :8080");
}

TEST(DevServerTexts, StopMessagesFollowWhatBecameOfTheProcess)
{
    const DevServer one = server(QStringLiteral("web"), {3000}, 0, 0, 1'000'000);
    const DevServer two = server(QStringLiteral("api"), {8080, 8081}, 0, 0, 1'000'000);
    // pid 8180 comes from 100 + 8080 in the server helper.
    EXPECT_EQ(DevServerTexts::stopMessage(two), "node (pid 8180) on port 8080, 8081 will receive a stop signal.");
    // One port takes "port … is"; two take "ports … are".
    EXPECT_TRUE(DevServerTexts::stopResult(one, StopResult::signalled).endsWith("and port 3000 is free."));
    EXPECT_TRUE(DevServerTexts::stopResult(two, StopResult::signalled).endsWith("and ports 8080, 8081 are free."));
    EXPECT_EQ(DevServerTexts::stopResult(one, StopResult::gone), "web had already exited.");
    EXPECT_TRUE(DevServerTexts::stopResult(one, StopResult::refused).startsWith("web was not stopped"));

    // Only servers that really got the signal count as stopped.
    EXPECT_EQ(DevServerTexts::stopAllResult({one, two}, {StopResult::signalled, StopResult::signalled}),
              "2 servers stopped. " + Format::memory(2e6) + " freed.");
    // api had already exited, so only web's 1,000,000 bytes count as freed, and api falls into the
    // remainder count.
    EXPECT_EQ(DevServerTexts::stopAllResult({one, two}, {StopResult::signalled, StopResult::gone}),
              "1 server stopped. " + Format::memory(1e6) + " freed. 1 had already exited or could not be stopped.");
}

TEST(DevServerTexts, LocalhostLinksOnlyForPortsAUrlCanCarry)
{
    EXPECT_EQ(DevServerTexts::localhostUrl(3000), QUrl(QStringLiteral("http://localhost:3000")));
    EXPECT_EQ(DevServerTexts::localhostUrl(65535), QUrl(QStringLiteral("http://localhost:65535")));
    // Only ports 1 to 65,535 get a link; 0, negatives and anything larger give no URL.
    for (int port : {0, -1, 65536, 1 << 30}) EXPECT_EQ(DevServerTexts::localhostUrl(port), std::nullopt) << port;
}

} // namespace
} // namespace orvalis

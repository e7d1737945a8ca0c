/*
 * Checks the text PageTexts builds for quit and stop confirmations, and that a quit request runs
 * its callback only when performed. app builds an app with a chosen number of processes; server
 * builds a dev server with a name and ports.
 */
#include "app/UI/Texts/PageTexts.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using namespace PageTexts;

// The id doubles as the name; pids start at 100, and the process count sets the "N processes"
// wording.
AppUsage app(const QString& id, int processes)
{
    AppUsage a{id, id, std::nullopt, std::nullopt, {}};
    for (int i = 0; i < processes; ++i) {
        ProcessUsage process;
        process.pid = 100 + i;
        a.processes.append(process);
    }
    return a;
}

DevServer server(qint32 pid, const QString& name, QList<int> ports)
{
    DevServer s;
    s.pid = pid;
    s.name = name;
    s.ports = std::move(ports);
    return s;
}

TEST(PageTexts, QuitRequestsNameTheAppAndCountItsProcesses)
{
    const AppUsage editor = app("Editor", 3);
    EXPECT_EQ(quitMenuTitle(editor, false), QStringLiteral("Quit Editor\u2026"));
    EXPECT_EQ(quitMenuTitle(editor, true), QStringLiteral("Force Quit Editor\u2026"));

    QList<std::pair<QString, bool>> quits;
    const auto record = [&quits](const AppUsage& a, bool force) { quits.append({a.id, force}); };
    // Building the request only prepares title and message; record runs only through perform, with
    // the app and the force flag.
    const PendingQuit gentle = quitRequest(editor, false, record);
    EXPECT_EQ(gentle.title, "Quit Editor?");
    EXPECT_EQ(gentle.message, "3 processes will close.");
    EXPECT_FALSE(gentle.force);
    const PendingQuit forced = quitRequest(editor, true, record);
    EXPECT_EQ(forced.title, "Force quit Editor?");
    EXPECT_EQ(forced.message, "3 processes will close. Unsaved work will be lost.");
    EXPECT_TRUE(forced.force);
    // The gentle and forced requests for one app carry different ids.
    EXPECT_NE(gentle.id, forced.id);
    EXPECT_TRUE(quits.isEmpty()); // nothing happens before the user confirms
    forced.perform();
    EXPECT_EQ(quits, (QList<std::pair<QString, bool>>{{"Editor", true}}));

    // Most apps are one process.
    EXPECT_EQ(quitRequest(app("Notes", 1), false, record).message, "1 process will close.");
    EXPECT_EQ(quitRequest(app("Notes", 1), true, record).message, "1 process will close. Unsaved work will be lost.");
}

TEST(PageTexts, StopAlertListsTheCapturedServers)
{
    const QList<DevServer> servers = {server(1, "vite", {5173, 5174}), server(2, "srv2", {})};
    EXPECT_EQ(stopIdleTitle(servers), "Stop 2 idle servers?");
    EXPECT_EQ(stopIdleTitle(servers.mid(0, 1)), "Stop 1 idle server?");
    // Zero takes the plural form.
    EXPECT_EQ(stopIdleTitle({}), "Stop 0 idle servers?");
    // One line per server, ports joined by commas after a colon; a server without ports keeps a
    // bare colon.
    EXPECT_EQ(stopIdleMessage(servers), "vite :5173,5174\nsrv2 :");
}

} // namespace
} // namespace orvalis

/*
 * Runs the real command-line tool and an MCP client against this test process playing the running
 * app. The fixture listens on the single-instance socket in a temporary runtime folder and answers
 * requests from scripted apps, servers and confirmation answers. It also writes a report that
 * lists one app more than it serves. The tests check that quit and stop act only after a yes, and
 * what outcome and exit code come back. They also check how the confirmation dialog counts a box
 * left unanswered.
 */
#include "app/App/Shell/AgentRequests.h"
#include "app/App/Shell/SingleInstance.h"
#include "app/App/Shell/SingleInstanceFolder.h"
#include "app/Core/CommandLine/AgentReport.h"
#include "platform/runtime/Clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace orvalis {
namespace {

AppUsage app(const QString& name, qint32 pid)
{
    AppUsage usage;
    // Ids take the form proc: followed by the name.
    usage.id = QStringLiteral("proc:") + name;
    usage.name = name;
    usage.mainPID = pid;
    ProcessUsage process;
    process.pid = pid;
    process.name = name;
    process.path = QStringLiteral("/usr/bin/") + name;
    process.cpu = 40;
    // 1 << 30 bytes, one GiB.
    process.memory = 1 << 30;
    usage.processes = {process};
    return usage;
}

DevServer server(const QString& name, qint32 pid)
{
    DevServer dev;
    dev.pid = pid;
    dev.name = name;
    dev.project = QStringLiteral("shop");
    dev.ports = {5173};
    dev.startToken = 99;
    return dev;
}

// A running app as the tool meets it: the instance lock and socket in a private folder, the
// report it writes, and its request handling over scripted apps, servers and answers.
class RunningApp : public testing::Test {
protected:
    QTemporaryDir runtime;
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<AgentRequests> requests;
    QList<AppUsage> apps{app(QStringLiteral("Editor"), 4242)};
    QList<DevServer> servers{server(QStringLiteral("web"), 5151)};
    DevServerScanner::StopResult stopResult = DevServerScanner::StopResult::signalled;
    bool quitAnswer = true;
    bool stopAnswer = true;
    QStringList questions;
    QStringList quit;
    QList<qint32> stopped;

    void SetUp() override
    {
        // The tool finds the app where the app listens: in the private runtime folder.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // Choosing the folder after XDG_RUNTIME_DIR is set must land in the temporary folder, or
        // the tool would look elsewhere.
        instance = std::make_unique<SingleInstance>(SingleInstanceFolder::choose());
        ASSERT_EQ(instance->folder(), runtime.path());
        ASSERT_TRUE(instance->listen());
        // The actions list apps, list servers, record a quit by name, and record a stop by pid
        // while returning the scripted stop result.
        requests = std::make_unique<AgentRequests>(
            AgentRequests::Actions{[this] { return apps; }, [this] { return servers; },
                                   [this](const AppUsage& usage) { quit.append(usage.name); },
                                   [this](const DevServer& dev) {
                                       stopped.append(dev.pid);
                                       return stopResult;
                                   }},
            [this](const PendingQuit& question, std::function<void(bool)> answer) {
                questions.append(question.title);
                // A question without confirm text is taken as a quit and one with it as a stop, so
                // each kind gets its own scripted answer.
                const bool yes = question.confirmText.isEmpty() ? quitAnswer : stopAnswer;
                // The answer is posted to the event loop rather than given inside the call, so it
                // reaches the requests as a later event.
                QTimer::singleShot(0, [answer, yes] { answer(yes); });
            });
        requests->attach(*instance);

        // The report lists one app more than the app now runs: it has quit since.
        SystemSnapshot snapshot = SystemSnapshot::empty(Clock::system().now());
        // The report carries Gone at pid 4343, which the app no longer lists, to show that a stale
        // entry isn't acted on.
        snapshot.apps = apps + QList<AppUsage>{app(QStringLiteral("Gone"), 4343)};
        HealthReport health;
        health.score = 81;
        ASSERT_TRUE(AgentReport::write(AgentReport::make(health, snapshot, {{QStringLiteral("shop"), servers}}, 1)));
    }

    // Undoes the environment change so that later tests choose their own folder.
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    struct Outcome {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs a program while this thread's event loop plays the app's part.
    Outcome run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(30'000));
        // Waiting with qWaitFor keeps this thread's event loop turning, which the instance needs
        // in order to serve the tool's requests; a wait that processes no events would leave them
        // unanswered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 180'000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }
};

TEST_F(RunningApp, QuitAndStopActOnlyAfterTheUserSaidYes)
{
    // Each row gives the arguments, the scripted answer and stop result, the expected outcome, the
    // text the question must contain, and how many quits and stops should be recorded.
    const struct {
        QStringList arguments;
        bool yes;
        DevServerScanner::StopResult stop;
        const char* outcome;
        const char* question; // what the confirmation names, if one was shown
        int quits;
        int stops;
    } cases[] = {
        {{"quit", "4242"}, true, {}, "done", "Quit Editor?", 1, 0},
        {{"quit", "4242"}, false, {}, "declined", "Quit Editor?", 0, 0},
        {{"stop", "5151"}, true, DevServerScanner::StopResult::signalled, "done", "web", 0, 1},
        {{"stop", "5151"}, false, DevServerScanner::StopResult::signalled, "declined", "web", 0, 0},
        {{"stop", "5151"}, true, DevServerScanner::StopResult::gone, "gone", "web", 0, 1},
        {{"stop", "5151"}, true, DevServerScanner::StopResult::refused, "refused", "web", 0, 1},
        // Listed in the report, gone from the app since: nobody is asked.
        {{"quit", "4343"}, true, {}, "gone", nullptr, 0, 0},
        // Never listed: the tool does not bother the app.
        {{"quit", "77"}, true, {}, "gone", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        const std::string label = c.arguments.join(' ').toStdString() + (c.yes ? " yes" : " no");
        questions.clear();
        quit.clear();
        stopped.clear();
        // Both answers are set to the row's, so either kind of question gets it.
        quitAnswer = stopAnswer = c.yes;
        stopResult = c.stop;
        // --json makes the tool print an object whose outcome field is checked below.
        const auto outcome = run(QStringLiteral(ORVALIS_CLI_EXECUTABLE), c.arguments + QStringList{"--json"});
        const QJsonObject json = QJsonDocument::fromJson(outcome.out).object();
        EXPECT_EQ(json["outcome"].toString(), c.outcome) << label << outcome.out.constData() << outcome.err.constData();
        // Only done exits with 0; declined, gone and refused all exit with 1.
        EXPECT_EQ(outcome.exitCode, QByteArray(c.outcome) == "done" ? 0 : 1) << label;
        EXPECT_EQ(questions.size(), c.question ? 1 : 0) << label;
        if (c.question && !questions.isEmpty()) {
            EXPECT_TRUE(questions[0].contains(c.question)) << label;
        }
        EXPECT_EQ(quit.size(), c.quits) << label;
        EXPECT_EQ(stopped.size(), c.stops) << label;
    }

    // The plain text says it too, on standard error when nothing was done.
    quitAnswer = false;
    const auto declined = run(QStringLiteral(ORVALIS_CLI_EXECUTABLE), {"quit", "4242"});
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_EQ(declined.err, "You chose not to quit Editor.\n");

    // With the app gone, its last report is no ground for anything.
    questions.clear();
    // Dropping the instance closes its socket, so the tool finds no app although the report file
    // is still there.
    instance.reset();
    const auto notRunning = run(QStringLiteral(ORVALIS_CLI_EXECUTABLE), {"quit", "4242", "--json"});
    EXPECT_EQ(notRunning.exitCode, 1);
    EXPECT_TRUE(QJsonDocument::fromJson(notRunning.out)["error"].toString().startsWith("Orvalis is not running (last report from"))
        << notRunning.out.constData();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(RunningApp, TheMcpClientLibraryListsAndCallsEveryTool)
{
    // node runs the client script, and the MCP client library must be installed in the SDK folder;
    // the test fails rather than skips when either is missing.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty()) << "node is missing";
    const QString sdk = QStringLiteral(ORVALIS_MCP_SDK_DIR);
    ASSERT_TRUE(QFileInfo::exists(sdk + "/node_modules/@modelcontextprotocol/sdk/package.json"))
        << "the MCP client library is missing: run scripts/install-deps";
    // A declined stop lets the test see a destructive call reported as an error while the quit
    // goes through.
    stopAnswer = false;

    // The script gets the tool's path and the pids to quit and stop, and its output is read as one
    // JSON object with server, tools and calls.
    const auto outcome = run(node, {sdk + "/drive.mjs", ORVALIS_CLI_EXECUTABLE, "4242", "5151"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.constData();
    const QJsonObject result = QJsonDocument::fromJson(outcome.out).object();
    EXPECT_EQ(result["server"]["name"].toString(), "orvalis");

    // Readers say they only read; quit and stop say they destroy.
    QStringList names;
    for (const QJsonValue& tool : result["tools"].toArray()) {
        const QString name = tool["name"].toString();
        names.append(name);
        const bool destructive = name == "quit_app" || name == "stop_dev_server";
        EXPECT_EQ(tool["annotations"]["readOnlyHint"].toBool(), !destructive) << name.toStdString();
        EXPECT_EQ(tool["annotations"]["destructiveHint"].toBool(), destructive) << name.toStdString();
    }
    EXPECT_EQ(names, (QStringList{"status", "top_apps", "dev_servers", "quit_app", "stop_dev_server"}));

    const QJsonObject calls = result["calls"].toObject();
    const auto text = [&](const char* tool) { return calls[tool]["content"][0]["text"].toString(); };
    // The three readers must succeed.
    for (const char* reader : {"status", "top_apps", "dev_servers"}) EXPECT_FALSE(calls[reader]["isError"].toBool()) << reader;
    EXPECT_TRUE(text("status").startsWith("Health score: 81")) << text("status").toStdString();
    // Written a moment ago: "0 seconds", "1 second" or more on a slow machine.
    EXPECT_TRUE(text("status").contains(QRegularExpression(QStringLiteral("\\b\\d+ seconds? ago")))) << text("status").toStdString();
    EXPECT_TRUE(text("top_apps").contains("Editor  pid 4242")) << text("top_apps").toStdString();
    EXPECT_TRUE(text("dev_servers").contains("web (shop)  pid 5151")) << text("dev_servers").toStdString();
    // Quit was answered yes and stop no, so only Editor is recorded and no server is stopped.
    EXPECT_EQ(calls["quit_app"]["structuredContent"]["outcome"].toString(), "done");
    EXPECT_FALSE(calls["quit_app"]["isError"].toBool());
    EXPECT_EQ(calls["stop_dev_server"]["structuredContent"]["outcome"].toString(), "declined");
    EXPECT_TRUE(calls["stop_dev_server"]["isError"].toBool());
    EXPECT_EQ(quit, QStringList{"Editor"});
    EXPECT_TRUE(stopped.isEmpty());
}

TEST(AgentRequestsDialog, AsksInABoxOfItsOwnThatCountsAsDeclinedWhenLeft)
{
    const struct {
        bool press;
        bool answer;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        std::optional<bool> answer;
        // The pressed case gets a long limit so the timeout can't answer first; the left case gets
        // 200 ms so that it times out quickly.
        const int limitMs = c.press ? 60'000 : 200;
        AgentRequests::dialog(limitMs)(PendingQuit::make("Quit Editor?", "1 process will close.", false, {}),
                                       [&answer](bool yes) { answer = yes; });
        QMessageBox* box = nullptr;
        // The box is found by scanning the visible top-level widgets, since the test has no direct
        // handle on it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
            return box != nullptr;
        }, 10'000));
        EXPECT_EQ(box->text(), "Quit Editor?");
        if (c.press) {
            // Pressing the destructive button is the yes.
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30'000));
        // Left alone, the box times out and the answer is no.
        EXPECT_EQ(answer, c.answer);
    }
}

} // namespace
} // namespace orvalis

/*
 * Runs the built command-line program as a child process and checks its help, version, argument
 * errors, status wording, exit codes, app and server listings, and its JSON-RPC exchange. It also
 * drives McpServer directly through reply and serve. Program gives each test its own data and
 * runtime folders through XDG variables. It writes reports where the program reads them and holds
 * the instance lock to stand for a running app. The status cases reset the report file and lock
 * before each run, so no case sees an earlier one's state.
 */
#include "CommandLine/McpServer.h"
#include "app/App/Shell/InstanceChannel.h"
#include "app/Core/CommandLine/AgentReport.h"
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace orvalis {
namespace {

// Builds a report with score 72 and label Fair, two fixes of which only the first is flagged true,
// two apps and one idle server. The status, apps, servers and MCP tests compare the program's
// output against exactly these values.
AgentReport sampleReport(Date date)
{
    AgentReport report;
    report.date = date;
    report.score = 72;
    report.label = "Fair";
    report.fixes = {{"Quit Busy App", "It uses 4.0 GB", true}, {"Free Up Space", "", false}};
    report.apps = {{"Browser", 300, 12.5, 2e9, 0, 5e4, 9}, {"Editor", 200, 40, 5e8, 1e6, 0, 1}};
    report.servers = {{5151, "web", "shop", "/home/u/shop/web", "node", {5173, 5174}, 2e8, 3, true}};
    return report;
}

// Runs the built program with its data and runtime folders in temporary places; `appRunning`
// holds the instance lock as a running app does.
struct Program {
    QTemporaryDir data;
    QTemporaryDir runtime;
    // Descriptor of the open lock file, or -1 when no lock is held; closing it drops the flock
    // along with it.
    int lock = -1;

    ~Program()
    {
        if (lock >= 0) ::close(lock);
    }

    void setAppRunning(bool running)
    {
        // Closing first releases any earlier lock, so a case that wants the app stopped really
        // frees it before the program runs.
        if (lock >= 0) ::close(lock);
        lock = -1;
        if (!running) return;
        // O_CLOEXEC keeps this descriptor, and so the lock, out of the child programs that run
        // starts; an inherited copy would keep the lock held by the child.
        lock = ::open(QFile::encodeName(InstanceChannel::lockPath(runtime.path())).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // LOCK_NB makes an already taken lock fail the test at once instead of blocking it.
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    }

    void write(const AgentReport& report)
    {
        // run points XDG_DATA_HOME at this folder, so this is the file the program reads as its
        // report.
        ASSERT_TRUE(AgentReport::write(report, data.filePath("Orvalis/status.json")));
    }

    struct Outcome {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Starts the program with the given arguments, feeds it input on standard input, and returns
    // its exit code and both outputs decoded as UTF-8.
    Outcome run(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", data.path());
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        process.setProcessEnvironment(environment);
        process.start(ORVALIS_CLI_EXECUTABLE, arguments);
        EXPECT_TRUE(process.waitForStarted(30000));
        process.write(input);
        // Closing the write channel gives the program end of input, which is how an mcp session
        // learns there are no more requests.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
};

// Parses one output line as a JSON object; text that is not one gives an empty object, so the
// lookups below read as missing values rather than fail.
const QJsonObject message(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

TEST(OrvalisCommand, HelpVersionAndWrongCommands)
{
    Program program;
    const auto help = program.run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Every command and option must be named somewhere in the help text.
    for (const char* command : {"status", "apps", "servers", "quit", "stop", "mcp", "--json", "--version"})
        EXPECT_TRUE(help.out.contains(command)) << command;

    const auto version = program.run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "orvalis " ORVALIS_VERSION "\n");

    const struct {
        QStringList arguments;
        const char* named;
    } wrong[] = {
        {{"frobnicate"}, "orvalis: unknown command \"frobnicate\"."},
        {{"fr\x1b]0;x\x07\u202Eob"}, "orvalis: unknown command \"fr\\x1b]0;x\\x07\\u202eob\"."},
        {{}, "orvalis: no command given."},
        {{"status", "now"}, "orvalis: status takes no arguments."},
        {{"quit", "firefox"}, "orvalis: quit takes one process id."},
        {{"apps", "--by", "gpu"}, "orvalis: apps takes --by cpu|memory|disk|network and --limit N, not \"--by\"."},
    };
    for (const auto& c : wrong) {
        const auto outcome = program.run(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.named;
        EXPECT_TRUE(outcome.out.isEmpty());
        EXPECT_TRUE(outcome.err.startsWith(QString::fromUtf8(c.named) + "\n\nUsage: orvalis")) << outcome.err.toStdString();
    }
}

TEST(OrvalisCommand, StatusSaysHowOldTheReportIsAndWhenTheAppIsGone)
{
    Program program;
    const Date now = Clock::system().now();
    // Several cases repeat one setup to check different fragments of the same output; an age of
    // none means no report file is written at all.
    const struct {
        std::optional<double> age; // none: no report at all
        bool running;
        int exitCode;
        const char* says;
    } cases[] = {
        {std::nullopt, false, 1, "No health report yet. Start Orvalis and try again.\n"},
        {std::nullopt, true, 1, "Orvalis is running but has no report yet."},
        {12, true, 0, "Health score: 72 (Fair)\n"
                      "Suggested fixes:\n"
                      "- Quit Busy App (critical): It uses 4.0 GB\n"
                      "- Free Up Space\n"
                      "Report from "},
        {12, true, 0, " seconds ago.\n"},
        {AgentReport::staleAfterSeconds - 30, true, 0, ", 4 minutes ago.\n"},
        // Not renewed for minutes: the app has stopped, whatever holds the lock.
        {AgentReport::staleAfterSeconds + 30, true, 1, "Orvalis is not running (last report from "},
        {AgentReport::staleAfterSeconds + 30, true, 1, ", 5 minutes ago).\n"},
        {40 * 86400, false, 1, ", 40 days ago).\n"},
        // Fresh, but the app has quit since.
        {12, false, 1, "Orvalis is not running (last report from "},
    };
    for (const auto& c : cases) {
        // Removing the report first keeps a case without one from seeing the previous case's file.
        QFile::remove(program.data.filePath("Orvalis/status.json"));
        // Backdating the report's date by the case's age sets how old the program finds it.
        if (c.age) program.write(sampleReport(now.addingSeconds(-*c.age)));
        program.setAppRunning(c.running);
        const auto text = program.run({"status"});
        EXPECT_EQ(text.exitCode, c.exitCode) << c.says;
        // Text goes to standard output on success and standard error on failure, and the other
        // stream must stay empty.
        EXPECT_TRUE((c.exitCode == 0 ? text.out : text.err).contains(QString::fromUtf8(c.says)))
            << c.says << " / " << text.out.toStdString() << text.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? text.err : text.out).isEmpty());

        const auto json = program.run({"status", "--json"});
        EXPECT_EQ(json.exitCode, c.exitCode);
        const QJsonObject object = message(json.out);
        // In JSON, running is true for a fresh report with the lock held, and also for a held lock
        // with no report yet; a stale report reads as not running even with the lock held.
        EXPECT_EQ(object["running"].toBool(), c.exitCode == 0 || (!c.age && c.running)) << json.out.toStdString();
        if (c.age) {
            // The 20-second margin absorbs the time between writing the report and the program
            // reading it.
            EXPECT_NEAR(object["reportAgeSeconds"].toDouble(), *c.age, 20) << json.out.toStdString();
        }
        // An error member appears exactly when the command fails.
        EXPECT_EQ(object.contains("error"), c.exitCode != 0);
    }
}

TEST(OrvalisCommand, AppsAndServersListWhatTheAppReported)
{
    Program program;
    AgentReport report = sampleReport(Clock::system().now());
    // A name that would steer the terminal and reverse the line around it.
    report.apps.append({"Evil\u202Etxt.exe\x1b[2J", 400, 1, 1e3, 9e6, 0, 1});
    program.write(report);
    program.setAppRunning(true);

    // Counting the pid as the first number, no --by follows the third numbers, 2e9, 5e8 and 1e3.
    // --by cpu follows 40, 12.5 and 1. disk takes 9e6 and 1e6 cut to two, and network keeps only
    // 5e4 with --limit 1.
    const struct {
        QStringList arguments;
        QStringList order;
    } rankings[] = {
        {{"apps"}, {"Browser", "Editor", "Evil\u202Etxt.exe\x1b[2J"}},
        {{"apps", "--by", "cpu"}, {"Editor", "Browser", "Evil\u202Etxt.exe\x1b[2J"}},
        {{"apps", "--by", "disk", "--limit", "2"}, {"Evil\u202Etxt.exe\x1b[2J", "Editor"}},
        {{"apps", "--by", "network", "--limit", "1"}, {"Browser"}},
    };
    for (const auto& c : rankings) {
        const auto json = program.run(c.arguments + QStringList{"--json"});
        EXPECT_EQ(json.exitCode, 0);
        QStringList names;
        // Parsed names equal the raw strings, so the JSON carries the controls escaped but the
        // name unchanged.
        for (const QJsonValue& app : message(json.out)["apps"].toArray()) names.append(app["name"].toString());
        EXPECT_EQ(names, c.order) << c.arguments.join(' ').toStdString();
        // Still the same JSON, but nothing in it reaches a terminal raw.
        EXPECT_FALSE(json.out.contains(QChar(0x202E)));
        EXPECT_FALSE(json.out.contains(QChar(0x1b)));
    }
    const auto text = program.run({"apps", "--by", "disk"});
    EXPECT_TRUE(text.out.startsWith("Top apps by disk:\nEvil\\u202etxt.exe\\x1b[2J  pid 400  CPU")) << text.out.toStdString();

    const auto servers = program.run({"servers", "--json"});
    EXPECT_EQ(servers.exitCode, 0);
    // The sample's one server must come back with its pid, project, both ports and idle flag.
    const QJsonObject web = message(servers.out)["servers"][0].toObject();
    EXPECT_EQ(web["pid"].toInt(), 5151);
    EXPECT_EQ(web["project"].toString(), "shop");
    EXPECT_EQ(web["ports"].toArray(), (QJsonArray{5173, 5174}));
    EXPECT_TRUE(web["idle"].toBool());
    // Plain text lists name, project, pid, command and ports before the memory figure.
    EXPECT_TRUE(program.run({"servers"}).out.startsWith("Development servers:\nweb (shop)  pid 5151  node  :5173 :5174  memory"));
}

TEST(OrvalisCommand, McpExchangeOverPipes)
{
    Program program;
    program.write(sampleReport(Clock::system().now()));
    program.setAppRunning(true);
    // Four lines: initialize, the initialized notification, a tools list and a status call whose
    // id is a string.
    const QByteArray input =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
        "\n"
        R"({"jsonrpc":"2.0","id":"three","method":"tools/call","params":{"name":"status","arguments":{}}})"
        "\n";
    const auto outcome = program.run({"mcp"}, input);
    EXPECT_EQ(outcome.exitCode, 0);
    const QStringList lines = outcome.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << outcome.out.toStdString(); // the notification gets no answer

    const QJsonObject initialized = message(lines[0]);
    EXPECT_EQ(initialized["id"].toInt(), 1);
    EXPECT_EQ(initialized["result"]["protocolVersion"].toString(), "2025-03-26");
    EXPECT_TRUE(initialized["result"]["capabilities"].toObject().contains("tools"));
    // Five tools are listed, the same five the no-report test below calls by name.
    EXPECT_EQ(message(lines[1])["result"]["tools"].toArray().size(), 5);

    const QJsonObject called = message(lines[2]);
    // A string id comes back as a string.
    EXPECT_EQ(called["id"].toString(), "three");
    EXPECT_FALSE(called["result"]["isError"].toBool());
    // The status tool answers with the same text the status command prints.
    EXPECT_TRUE(called["result"]["content"][0]["text"].toString().startsWith("Health score: 72 (Fair)"));
}

// A server whose readers find no report and whose app never answers.
struct Unreported {
    // The callables return no report, false, the current time, and no output for any argument
    // list.
    AgentTools tools{{[] { return std::optional<AgentReport>(); }, [] { return std::optional<bool>(false); },
                      [] { return Clock::system().now(); }, [](const QStringList&) { return std::optional<QByteArray>(); }}};
    McpServer server{tools};
};

TEST(OrvalisCommand, McpAnswersOnlyRequestsWithTheirIdsAsSent)
{
    Unreported unreported;
    const McpServer& server = unreported.server;
    // 100 KiB of control bytes, used below as a protocol version that must be refused without
    // being echoed.
    const QByteArray controls(100 * 1024, '\x01');
    // A code of 0 means the reply has no error member, since toInt on a missing value gives 0.
    // protocol, when set, is the version the reply must agree to.
    const struct {
        QByteArray line;
        std::optional<QByteArray> id; // none: no answer at all
        int code;                     // 0: a result
        const char* protocol = nullptr;
    } cases[] = {
        {"not json", "null", -32700},
        {"[1,2]", "null", -32600},
        {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", "null", -32600},
        {R"({"jsonrpc":"2.0","id":4,"method":"resources/list"})", "4", -32601},
        {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"frobnicate"}})", "5", -32602},
        {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"quit_app","arguments":{"pid":"x"}}})", "5", -32602},
        {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"top_apps","arguments":{"by":"gpu"}}})", "5", -32602},
        // Ids come back exactly as written, beyond a double's precision too.
        {R"({"jsonrpc":"2.0","id":9007199254740993,"method":"ping"})", "9007199254740993", 0},
        {R"({"jsonrpc":"2.0", "method":"ping", "params":{"id":1}, "id" : -18446744073709551617})", "-18446744073709551617", 0},
        {R"({"id":"a\"b\\c","jsonrpc":"2.0","method":"ping"})", R"("a\"b\\c")", 0},
        {R"({"jsonrpc":"2.0","id":1.50,"method":"ping"})", "1.50", 0},
        // Responses and notifications are never answered.
        {R"({"jsonrpc":"2.0","id":6,"result":{}})", std::nullopt, 0},
        {R"({"jsonrpc":"2.0","id":7,"error":{"code":-1,"message":"no"}})", std::nullopt, 0},
        {R"({"jsonrpc":"2.0","method":"notifications/cancelled"})", std::nullopt, 0},
        // Only versions the server speaks are agreed to; anything else gets its newest.
        {R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})", "8", 0, "2024-11-05"},
        {R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})", "8", 0, "2025-06-18"},
        {R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{"protocolVersion":"banana"}})", "8", 0, "2025-06-18"},
        {R"({"jsonrpc":"2.0","id":8,"method":"initialize","params":{"protocolVersion":")" + controls + R"("}})", "8", 0,
         "2025-06-18"},
    };
    for (const auto& c : cases) {
        const std::string label = c.line.left(100).toStdString();
        const auto reply = server.reply(c.line);
        ASSERT_EQ(reply.has_value(), c.id.has_value()) << label;
        if (!reply) continue;
        // The serialized reply must begin with the version and then the id copied as written. That
        // checks 9007199254740993 (2^53 + 1, not exact as a double) and -18446744073709551617
        // (past 64 bits). It also checks the escaped string and 1.50 with its trailing zero, and a
        // nested params id or spaces around the colon must not mislead it.
        EXPECT_TRUE(reply->startsWith("{\"jsonrpc\":\"2.0\",\"id\":" + *c.id + ",")) << label << " / " << reply->constData();
        // Besides its prefix, the whole reply must parse as one JSON object.
        const QJsonObject object = QJsonDocument::fromJson(*reply).object();
        EXPECT_FALSE(object.isEmpty()) << label;
        EXPECT_EQ(object["error"]["code"].toInt(), c.code) << label;
        if (c.protocol) {
            EXPECT_EQ(object["result"]["protocolVersion"].toString(), c.protocol) << label;
        }
        // The 4096-byte cap shows that no reply copies the 100 KiB control string back.
        EXPECT_LT(reply->size(), 4096) << label;
    }
    // Without a report every tool answers, marked as an error, with the reason.
    for (const char* tool : {"status", "top_apps", "dev_servers", "quit_app", "stop_dev_server"}) {
        // The pid argument is valid for the tools that take one, so each answer comes from the
        // missing report rather than from a -32602.
        const auto reply = server.reply(QByteArray(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":")") +
                                        tool + R"(","arguments":{"pid":5}}})");
        const QJsonObject result = QJsonDocument::fromJson(*reply).object().value("result").toObject();
        EXPECT_TRUE(result["isError"].toBool()) << tool;
        EXPECT_TRUE(result["content"][0]["text"].toString().startsWith("No health report yet.")) << tool;
    }
    // An empty line gets no answer at all.
    EXPECT_FALSE(server.reply("").has_value());
}

TEST(OrvalisCommand, McpOverlongLineIsRefusedAndTheNextOneAnswered)
{
    Unreported unreported;
    // Three limits' worth of x with no break must give one -32700, not three, and the ping after
    // it must still be answered.
    std::string input(McpServer::maxLineBytes * 3, 'x');
    input += "\n{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
    input += std::string(McpServer::maxLineBytes + 1, 'y'); // ends without a line feed
    std::istringstream in(input);
    std::ostringstream out;
    unreported.server.serve(in, out);
    const QStringList lines = QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
    // Exactly three replies: the refused long line, the ping, and the unterminated tail, also
    // refused with -32700.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(message(lines[0])["error"]["code"].toInt(), -32700);
    EXPECT_EQ(message(lines[1])["id"].toInt(), 1);
    EXPECT_TRUE(message(lines[1]).contains("result"));
    EXPECT_EQ(message(lines[2])["error"]["code"].toInt(), -32700);
}

} // namespace
} // namespace orvalis

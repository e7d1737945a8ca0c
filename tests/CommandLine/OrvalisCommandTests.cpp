#include "CommandLine/McpServer.h"
#include "Shared/Widget/WidgetShared.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sstream>

namespace orvalis {
namespace {

// Runs the built program with its data folder in a temporary place.
struct Program {
    QTemporaryDir data;

    void writeSnapshot()
    {
        WidgetSnapshot snapshot;
        snapshot.score = 72;
        snapshot.label = "Fair";
        snapshot.fixes = {{"Quit Busy App", "It uses 4.0 GB", true, "memory"}, {"Free Up Space", "", false, "storage"}};
        ASSERT_TRUE(WidgetShared::writeSnapshot(snapshot, data.filePath("Orvalis/Widget/widget.json")));
    }

    struct Outcome {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Outcome run(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", data.path());
        process.setProcessEnvironment(environment);
        process.start(ORVALIS_CLI_EXECUTABLE, arguments);
        EXPECT_TRUE(process.waitForStarted(30000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
};

const QJsonObject message(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

TEST(OrvalisCommand, HelpAndUnknownCommands)
{
    Program program;
    const auto help = program.run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("status")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("mcp"));

    const auto unknown = program.run({"frobnicate"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_TRUE(unknown.err.startsWith("Usage: orvalis"));
}

TEST(OrvalisCommand, StatusPrintsTheSnapshotOrSaysThereIsNone)
{
    Program program;
    const auto none = program.run({"status"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_EQ(none.err, "No health report yet. Start Orvalis and try again.\n");

    program.writeSnapshot();
    const auto report = program.run({"status"});
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_EQ(report.out, "Health score: 72 (Fair)\n"
                          "Suggested fixes:\n"
                          "- Quit Busy App (critical): It uses 4.0 GB\n"
                          "- Free Up Space\n");
}

TEST(OrvalisCommand, McpExchangeOverPipes)
{
    Program program;
    program.writeSnapshot();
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

    const QJsonArray tools = message(lines[1])["result"]["tools"].toArray();
    ASSERT_EQ(tools.size(), 1);
    EXPECT_EQ(tools[0]["name"].toString(), "status");

    const QJsonObject called = message(lines[2]);
    EXPECT_EQ(called["id"].toString(), "three");
    EXPECT_FALSE(called["result"]["isError"].toBool());
    EXPECT_TRUE(called["result"]["content"][0]["text"].toString().startsWith("Health score: 72 (Fair)"));
}

TEST(OrvalisCommand, McpErrors)
{
    McpServer server([] { return std::optional<QString>(); });
    struct Case {
        const char* line;
        int code; // 0: a result
    };
    const Case cases[] = {
        {"not json", -32700},
        {"[1,2]", -32600},
        {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", -32600},
        {R"({"jsonrpc":"2.0","id":4,"method":"resources/list"})", -32601},
        {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"quit"}})", -32602},
        {R"({"jsonrpc":"2.0","id":6,"method":"ping"})", 0},
    };
    for (const Case& c : cases) {
        const auto reply = server.reply(c.line);
        ASSERT_TRUE(reply.has_value()) << c.line;
        const QJsonObject object = QJsonDocument::fromJson(*reply).object();
        EXPECT_EQ(object["error"]["code"].toInt(), c.code) << c.line;
        EXPECT_EQ(object.contains("result"), c.code == 0) << c.line;
    }
    // Without a snapshot the tool answers, marked as an error, with the reason.
    const auto reply = server.reply(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"status"}})");
    const QJsonObject result = QJsonDocument::fromJson(*reply).object().value("result").toObject();
    EXPECT_TRUE(result["isError"].toBool());
    EXPECT_TRUE(result["content"][0]["text"].toString().startsWith("No health report yet."));
    EXPECT_FALSE(server.reply("").has_value());
}

TEST(OrvalisCommand, McpOverlongLineIsRefusedAndTheNextOneAnswered)
{
    McpServer server([] { return std::optional<QString>(); });
    std::string input(McpServer::maxLineBytes * 3, 'x');
    input += "\n{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
    input += std::string(McpServer::maxLineBytes + 1, 'y'); // ends without a line feed
    std::istringstream in(input);
    std::ostringstream out;
    server.serve(in, out);
    const QStringList lines = QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(message(lines[0])["error"]["code"].toInt(), -32700);
    EXPECT_EQ(message(lines[1])["id"].toInt(), 1);
    EXPECT_TRUE(message(lines[1]).contains("result"));
    EXPECT_EQ(message(lines[2])["error"]["code"].toInt(), -32700);
}

} // namespace
} // namespace orvalis

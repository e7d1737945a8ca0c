// orvalis: the running app's health report, its heaviest apps and development servers, and
// requests to quit an app or stop a server, for terminals and coding agents.
#include "CommandLine/AgentTools.h"
#include "CommandLine/McpServer.h"
#include "CommandLine/VisibleText.h"
#include "app/App/Shell/InstanceChannel.h"
#include "app/App/Shell/SingleInstanceFolder.h"
#include "platform/runtime/Clock.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstdio>
#include <iostream>
#include <string_view>

namespace {

// Printed for help on standard output and after every wrong command on standard error.
constexpr std::string_view usage =
    "Usage: orvalis <command> [--json]\n"
    "\n"
    "Commands:\n"
    "  status              The health score, its label and the suggested fixes.\n"
    "  apps [--by WHAT] [--limit N]\n"
    "                      The apps using the most cpu, memory (the default), disk or network.\n"
    "  servers             The development servers running from your home folder.\n"
    "  quit PID            Ask Orvalis to quit the app with this process id (from apps);\n"
    "                      Orvalis asks you first.\n"
    "  stop PID            Ask Orvalis to stop the development server with this process id\n"
    "                      (from servers); Orvalis asks you first.\n"
    "  mcp                 Serve these tools over the Model Context Protocol on standard\n"
    "                      input and output, for coding agents.\n"
    "  --version           Print the version.\n"
    "  --help              Show this text.\n"
    "\n"
    "--json prints the answer as one JSON object. Exit status: 0 when answered (or done),\n"
    "1 when Orvalis is not running, has no report, or the request was not carried out,\n"
    "2 for a wrong command.\n";

void print(std::FILE* stream, const QByteArray& text)
{
    // Writes the bytes as they are, with no conversion or added line feed.
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
}

int wrong(const QString& why)
{
    // The reason may quote the user's own argument, so it is made visible first; every wrong
    // command exits with status 2.
    print(stderr, "orvalis: " + orvalis::VisibleText::of(why).toUtf8() + "\n\n");
    print(stderr, QByteArray(usage.data(), qsizetype(usage.size())));
    return 2;
}

std::optional<qint32> processId(const QString& text)
{
    bool ok = false;
    const int pid = text.toInt(&ok);
    // Decimal only; "0", negative or non-numeric text gives none.
    return ok && pid > 0 ? std::optional(qint32(pid)) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // --json is removed wherever it appears, so the command and its arguments are read as if it
    // were absent.
    const bool json = arguments.removeAll(QStringLiteral("--json")) > 0;
    const QString command = arguments.value(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        print(stdout, QByteArray(usage.data(), qsizetype(usage.size())));
        return 0;
    }
    if (command == QLatin1String("--version")) {
        print(stdout, "orvalis " ORVALIS_VERSION "\n");
        return 0;
    }
    if (command.isEmpty()) return wrong(QStringLiteral("no command given."));

    // The same folder locates the running instance for both the running check and the requests.
    const QString folder = orvalis::SingleInstanceFolder::choose();
    // Context members in order: report, appRunning, now and ask.
    const orvalis::AgentTools tools({
        [] { return orvalis::AgentReport::read(); },
        [folder] { return orvalis::InstanceChannel::appRunning(folder); },
        [] { return orvalis::Clock::system().now(); },
        [folder](const QStringList& request) {
            return orvalis::InstanceChannel::request(folder, request, orvalis::InstanceChannel::replyLimitMs);
        },
    });

    std::optional<orvalis::AgentTools::Result> result;
    // An mcp command with arguments falls through to the "takes no arguments" branch below.
    if (command == QLatin1String("mcp") && arguments.size() == 1) {
        // The MCP loop uses only the C++ streams, so they need not stay in step with C stdio.
        std::ios::sync_with_stdio(false);
        orvalis::McpServer server(tools);
        server.serve(std::cin, std::cout);
        return 0;
    } else if (command == QLatin1String("status") && arguments.size() == 1) {
        result = tools.status();
    } else if (command == QLatin1String("servers") && arguments.size() == 1) {
        result = tools.servers();
    } else if (command == QLatin1String("apps")) {
        orvalis::Metric by = orvalis::Metric::memory;
        int limit = orvalis::AgentTools::defaultAppCount;
        // Options come in pairs from index 1, as in "apps --by cpu --limit 5".
        for (qsizetype i = 1; i < arguments.size(); i += 2) {
            const QString option = arguments[i];
            const QString value = arguments.value(i + 1);
            bool ok = true;
            // An unknown --by value leaves ok false; --limit is not range checked here, as
            // AgentTools::apps clamps it, so --limit 0 lists one app.
            if (option == QLatin1String("--by") && orvalis::AgentTools::measure(value)) by = *orvalis::AgentTools::measure(value);
            else if (option == QLatin1String("--limit")) limit = value.toInt(&ok);
            else ok = false;
            // An option given as the last argument, with no value, is rejected too.
            if (!ok || i + 1 >= arguments.size())
                return wrong(QStringLiteral("apps takes --by cpu|memory|disk|network and --limit N, not \"%1\".").arg(option));
        }
        result = tools.apps(by, limit);
    } else if (command == QLatin1String("quit") || command == QLatin1String("stop")) {
        // Exactly one argument, a positive process id.
        const auto pid = arguments.size() == 2 ? processId(arguments[1]) : std::nullopt;
        if (!pid) return wrong(QStringLiteral("%1 takes one process id.").arg(command));
        result = command == QLatin1String("quit") ? tools.quit(*pid) : tools.stop(*pid);
    } else if (QStringList{"mcp", "status", "servers"}.contains(command)) {
        return wrong(QStringLiteral("%1 takes no arguments.").arg(command));
    } else {
        return wrong(QStringLiteral("unknown command \"%1\".").arg(command));
    }

    // JSON always goes to standard output, even for an error; plain text goes to standard error
    // when the result is an error.
    if (json) print(stdout, orvalis::VisibleText::json(QJsonDocument(result->json).toJson(QJsonDocument::Compact)) + '\n');
    else print(result->error ? stderr : stdout, result->text.toUtf8());
    // Status 1 for any error result, as the usage text describes.
    return result->error ? 1 : 0;
}

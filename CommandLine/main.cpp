// orvalis: the health report of the running app, for terminals and coding agents.
#include "CommandLine/McpServer.h"
#include "CommandLine/StatusReport.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view usage = "Usage: orvalis <command>\n"
                                   "\n"
                                   "Commands:\n"
                                   "  status   Print the health score, its label and the suggested fixes.\n"
                                   "  mcp      Serve the status over the Model Context Protocol on standard\n"
                                   "           input and output, for coding agents.\n"
                                   "  --help   Show this text.\n";

void print(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (argc == 2 && (command == "--help" || command == "-h" || command == "help")) {
        print(stdout, usage);
        return 0;
    }
    if (argc == 2 && command == "status") {
        if (auto report = orvalis::StatusReport::current()) {
            print(stdout, report->toStdString());
            return 0;
        }
        print(stderr, orvalis::StatusReport::missingText().toStdString());
        return 1;
    }
    if (argc == 2 && command == "mcp") {
        std::ios::sync_with_stdio(false);
        orvalis::McpServer server(&orvalis::StatusReport::current);
        server.serve(std::cin, std::cout);
        return 0;
    }
    print(stderr, usage);
    return 2;
}

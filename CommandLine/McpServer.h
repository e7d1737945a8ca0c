#pragma once

#include "CommandLine/AgentTools.h"

#include <QByteArray>

#include <iosfwd>
#include <optional>

namespace orvalis {

// A Model Context Protocol server over newline-delimited JSON-RPC 2.0 offering the agent
// tools. Requests are answered with their id exactly as sent; notifications and responses get
// no answer.
class McpServer {
public:
    explicit McpServer(const AgentTools& tools) : tools_(tools) {}

    // The reply to one message line; none for notifications, responses and blank lines.
    std::optional<QByteArray> reply(const QByteArray& line) const;

    // Answers each line of `input` on `output` until the input ends.
    void serve(std::istream& input, std::ostream& output) const;

    // Longer lines are answered with a parse error and otherwise ignored.
    static constexpr std::size_t maxLineBytes = 1 << 20;
    // The protocol versions this server speaks, newest first; any other request gets the newest.
    static const QStringList& protocolVersions();

private:
    const AgentTools& tools_;
};

} // namespace orvalis

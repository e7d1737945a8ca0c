#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <iosfwd>
#include <optional>

namespace orvalis {

// A Model Context Protocol server over newline-delimited JSON-RPC 2.0 with one tool, "status".
class McpServer {
public:
    // The status report, or none when there is nothing to report.
    using Report = std::function<std::optional<QString>()>;

    explicit McpServer(Report report) : report_(std::move(report)) {}

    // The reply to one message line; none for notifications and blank lines.
    std::optional<QByteArray> reply(const QByteArray& line) const;

    // Answers each line of `input` on `output` until the input ends.
    void serve(std::istream& input, std::ostream& output) const;

    // Longer lines are answered with a parse error and otherwise ignored.
    static constexpr std::size_t maxLineBytes = 1 << 20;

private:
    Report report_;
};

} // namespace orvalis

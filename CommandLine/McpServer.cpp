#include "CommandLine/McpServer.h"

#include "CommandLine/StatusReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <istream>
#include <ostream>
#include <string>

namespace orvalis {
namespace {

constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;
const QString latestProtocol = QStringLiteral("2025-06-18");

QByteArray encode(const QJsonObject& message)
{
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QByteArray result(const QJsonValue& id, const QJsonObject& value)
{
    return encode({{"jsonrpc", "2.0"}, {"id", id}, {"result", value}});
}

QByteArray error(const QJsonValue& id, int code, const QString& message)
{
    return encode({{"jsonrpc", "2.0"}, {"id", id}, {"error", QJsonObject{{"code", code}, {"message", message}}}});
}

QJsonObject statusTool()
{
    return {{"name", "status"},
            {"description", "This computer's current health score, its label and the suggested fixes."},
            {"inputSchema", QJsonObject{{"type", "object"}, {"properties", QJsonObject{}}}}};
}

enum class LineRead { line, tooLong, end };

// Reads up to the next line feed but keeps at most `limit` bytes, so an endless line cannot
// grow memory; the rest of an over-long line is read and dropped.
LineRead readBoundedLine(std::istream& input, std::string& line, std::size_t limit)
{
    line.clear();
    std::streambuf* buffer = input.rdbuf();
    bool sawByte = false;
    bool overflowed = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            input.setstate(std::ios::eofbit);
            if (!sawByte) return LineRead::end;
            break;
        }
        sawByte = true;
        if (c == '\n') break;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            overflowed = true;
    }
    return overflowed ? LineRead::tooLong : LineRead::line;
}

} // namespace

std::optional<QByteArray> McpServer::reply(const QByteArray& line) const
{
    if (line.trimmed().isEmpty()) return std::nullopt;
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parse);
    if (parse.error != QJsonParseError::NoError) return error(QJsonValue::Null, parseError, "Parse error");
    if (!document.isObject()) return error(QJsonValue::Null, invalidRequest, "Invalid request");
    const QJsonObject request = document.object();
    const QJsonValue method = request.value("method");
    if (!request.contains("id")) return std::nullopt; // a notification
    const QJsonValue id = request.value("id");
    if (!id.isString() && !id.isDouble()) return error(QJsonValue::Null, invalidRequest, "Invalid request");
    if (!method.isString()) return error(id, invalidRequest, "Invalid request");

    const QString name = method.toString();
    const QJsonObject params = request.value("params").toObject();
    if (name == QLatin1String("initialize")) {
        const QString asked = params.value("protocolVersion").toString();
        return result(id, {{"protocolVersion", asked.isEmpty() ? latestProtocol : asked},
                           {"capabilities", QJsonObject{{"tools", QJsonObject{}}}},
                           {"serverInfo", QJsonObject{{"name", "orvalis"}, {"version", "1.0"}}}});
    }
    if (name == QLatin1String("ping")) return result(id, {});
    if (name == QLatin1String("tools/list")) return result(id, {{"tools", QJsonArray{statusTool()}}});
    if (name == QLatin1String("tools/call")) {
        if (params.value("name").toString() != QLatin1String("status"))
            return error(id, invalidParams, "Unknown tool");
        const std::optional<QString> report = report_ ? report_() : std::nullopt;
        const QString text = report ? *report : StatusReport::missingText().trimmed();
        return result(id, {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}},
                           {"isError", !report.has_value()}});
    }
    return error(id, methodNotFound, "Method not found");
}

void McpServer::serve(std::istream& input, std::ostream& output) const
{
    std::string line;
    for (LineRead read; (read = readBoundedLine(input, line, maxLineBytes)) != LineRead::end;) {
        const std::optional<QByteArray> answer = read == LineRead::tooLong
                                                     ? error(QJsonValue::Null, parseError, "Parse error")
                                                     : reply(QByteArray::fromStdString(line));
        if (!answer) continue;
        output.write(answer->constData(), answer->size());
        output.put('\n');
        output.flush();
    }
}

} // namespace orvalis

/*
 * Serves MCP over standard input and output: serve reads each line with a size cap and passes it
 * to reply, which parses it as a JSON-RPC request and assembles the response bytes by hand so the
 * request's id can be echoed exactly as written. rawId recovers that id from the raw line once
 * Qt's parser has accepted it, and encode passes every JSON body through VisibleText::json. tools
 * describes the five tools and their input schemas; a tools/call is checked against those
 * arguments before it reaches the shared AgentTools, whose Result toolResult turns into MCP tool
 * content. No state is kept between lines.
 */
#include "CommandLine/McpServer.h"

#include "CommandLine/VisibleText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include <istream>
#include <ostream>
#include <string>

namespace orvalis {
namespace {

// The JSON-RPC 2.0 error codes this server sends.
constexpr int parseError = -32700;
constexpr int invalidRequest = -32600;
constexpr int methodNotFound = -32601;
constexpr int invalidParams = -32602;

// The id as it was written in the request, so that numbers beyond a double's precision and
// any spelling of them come back unchanged; "null" when the request had none.
QByteArray rawId(const QByteArray& line)
{
    // Walks the top-level object only; the parser has already accepted the line.
    int depth = 0;
    // inString is true between a string's quotes; expectKey is true where the next string at depth
    // 1 would be a member name.
    bool inString = false;
    bool expectKey = false;
    // Offset just after the opening quote of a top-level key being read; -1 otherwise.
    qsizetype keyStart = -1;
    QByteArray lastKey;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') {
                inString = false;
                if (keyStart >= 0) {
                    // The key is kept raw, escapes included, so an id key spelled with escapes
                    // does not match "id" and the walk ends with "null".
                    lastKey = line.mid(keyStart, i - keyStart);
                    keyStart = -1;
                }
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            // A string at depth 1 right after { or , is a key; a value string follows ':' and
            // leaves expectKey false.
            if (depth == 1 && expectKey) keyStart = i + 1;
            expectKey = false;
            break;
        case '{':
        case '[':
            ++depth;
            // Only the top object's own brace makes the next string a key; nested containers do
            // not.
            expectKey = depth == 1 && c == '{';
            break;
        case '}':
        case ']':
            --depth;
            break;
        case ',':
            // A comma at depth 1 separates members, so a key follows.
            expectKey = depth == 1;
            break;
        case ':':
            // lastKey is the latest top-level key, so this colon begins the id's value.
            if (depth == 1 && lastKey == "id") {
                qsizetype start = i + 1;
                while (start < line.size() && QByteArrayView(" \t\r\n").contains(line[start])) ++start;
                qsizetype end = start;
                // A string id is copied through its closing quote, quotes included, skipping
                // escaped characters on the way.
                if (end < line.size() && line[end] == '"') {
                    for (++end; end < line.size() && line[end] != '"'; ++end)
                        if (line[end] == '\\') ++end;
                    ++end;
                } else {
                    while (end < line.size() && !QByteArrayView(",} \t\r\n").contains(line[end])) ++end;
                }
                return line.mid(start, end - start);
            }
            break;
        default:
            break;
        }
    }
    // No top-level id key was found in the raw text.
    return "null";
}

QByteArray encode(const QJsonObject& object)
{
    return VisibleText::json(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QByteArray result(const QByteArray& id, const QJsonObject& value)
{
    // The id bytes are spliced in unparsed, which is how a large number id survives unrounded.
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":" + encode(value) + '}';
}

QByteArray error(const QByteArray& id, int code, const QString& message)
{
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":" + encode({{"code", code}, {"message", message}}) + '}';
}

QJsonObject pidSchema(const QString& what)
{
    // One required integer argument, pid.
    return {{"type", "object"},
            {"properties", QJsonObject{{"pid", QJsonObject{{"type", "integer"}, {"description", what}}}}},
            {"required", QJsonArray{"pid"}}};
}

QJsonObject tool(const QString& name, const QString& title, const QString& description, const QJsonObject& schema,
                 bool destructive)
{
    // Read-only tools say so; quit and stop are marked destructive and not idempotent.
    QJsonObject annotations{{"title", title}, {"readOnlyHint", !destructive}, {"openWorldHint", false}};
    if (destructive) {
        annotations.insert("destructiveHint", true);
        annotations.insert("idempotentHint", false);
    }
    return {{"name", name}, {"title", title}, {"description", description}, {"inputSchema", schema},
            {"annotations", annotations}};
}

QJsonArray tools()
{
    // Schema for tools that take no arguments.
    const QJsonObject none{{"type", "object"}, {"properties", QJsonObject{}}};
    // The limit bounds match the clamp AgentTools::apps applies.
    const QJsonObject appsSchema{
        {"type", "object"},
        {"properties",
         QJsonObject{{"by", QJsonObject{{"type", "string"},
                                        {"enum", QJsonArray{"cpu", "memory", "disk", "network"}},
                                        {"description", "What to rank the apps by; memory when left out."}}},
                     {"limit", QJsonObject{{"type", "integer"},
                                           {"minimum", 1},
                                           {"maximum", AgentReport::appsPerMeasure},
                                           {"description", "How many apps to list; 10 when left out."}}}}}};
    // Tool names here must match those reply dispatches on in tools/call.
    return {
        tool("status", "Health status",
             "This computer's current health score, its label and the suggested fixes, with the report's age.", none,
             false),
        tool("top_apps", "Top apps", "The apps using the most CPU, memory, disk or network right now, with their process ids.",
             appsSchema, false),
        tool("dev_servers", "Development servers",
             "The local development servers running from the user's home: project, ports, runtime, memory, idle.", none,
             false),
        tool("quit_app", "Quit an app",
             "Asks the user, in Orvalis, to quit the app with this process id (from top_apps). Reports done, declined, "
             "gone, refused or not running.",
             pidSchema("The app's process id as top_apps lists it."), true),
        tool("stop_dev_server", "Stop a development server",
             "Asks the user, in Orvalis, to stop the development server with this process id (from dev_servers). Reports "
             "done, declined, gone, refused or not running.",
             pidSchema("The server's process id as dev_servers lists it."), true),
    };
}

QJsonObject toolResult(const AgentTools::Result& outcome)
{
    // The text is trimmed of its final line feed; a failed tool is reported through isError inside
    // a normal result, not as a JSON-RPC error.
    return {{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", outcome.text.trimmed()}}}},
            {"structuredContent", outcome.json},
            {"isError", outcome.error}};
}

enum class LineRead { line, tooLong, end };

// Reads up to the next line feed but keeps at most `limit` bytes, so an endless line cannot
// grow memory; the rest of an over-long line is read and dropped.
LineRead readBoundedLine(std::istream& input, std::string& line, std::size_t limit)
{
    // The line is cleared first, so a tooLong read returns only the kept prefix.
    line.clear();
    std::streambuf* buffer = input.rdbuf();
    bool sawByte = false;
    bool overflowed = false;
    for (;;) {
        // Reads byte by byte from the stream buffer, bypassing formatted input and its flags.
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            input.setstate(std::ios::eofbit);
            // End of input with bytes already read returns them as a last line without a line
            // feed.
            if (!sawByte) return LineRead::end;
            break;
        }
        sawByte = true;
        if (c == '\n') break;
        // Bytes past the limit are dropped but still consumed up to the line feed, so the next
        // read starts on the next line: limit 4 and "abcdef\n" give "abcd" and tooLong.
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            overflowed = true;
    }
    return overflowed ? LineRead::tooLong : LineRead::line;
}

} // namespace

const QStringList& McpServer::protocolVersions()
{
    // Newest first: initialize falls back to the first entry.
    static const QStringList versions{QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"),
                                      QStringLiteral("2024-11-05")};
    return versions;
}

std::optional<QByteArray> McpServer::reply(const QByteArray& line) const
{
    // Blank lines, whitespace only, get no reply.
    if (line.trimmed().isEmpty()) return std::nullopt;
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parse);
    // An unparsable line has no readable id, so the error carries id null.
    if (parse.error != QJsonParseError::NoError) return error("null", parseError, "Parse error");
    if (!document.isObject()) return error("null", invalidRequest, "Invalid request");
    const QJsonObject request = document.object();
    const QJsonValue method = request.value("method");
    // A response to us (we send no requests) or a notification: neither is answered.
    if (!method.isString() && (request.contains("result") || request.contains("error"))) return std::nullopt;
    // With no id the message is a notification, unanswered even when its method is unknown.
    if (!request.contains("id")) return std::nullopt;
    const QJsonValue id = request.value("id");
    // Only string and number ids are accepted; null, object, array or boolean get an id-null
    // error.
    if (!id.isString() && !id.isDouble()) return error("null", invalidRequest, "Invalid request");
    QByteArray echo = rawId(line);
    if (echo == "null") {
        // Spelled with escapes the walk does not decode: the parsed value is the id then.
        const QByteArray wrapped = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
        echo = wrapped.mid(1, wrapped.size() - 2);
    }
    // A request with an id but no method string gets an error echoing that id.
    if (!method.isString()) return error(echo, invalidRequest, "Invalid request");

    const QString name = method.toString();
    const QJsonObject params = request.value("params").toObject();
    if (name == QLatin1String("initialize")) {
        const QString asked = params.value("protocolVersion").toString();
        // The client's version is echoed when supported, otherwise the newest this server speaks.
        return result(echo, {{"protocolVersion", protocolVersions().contains(asked) ? asked : protocolVersions().first()},
                             {"capabilities", QJsonObject{{"tools", QJsonObject{}}}},
                             {"serverInfo", QJsonObject{{"name", "orvalis"}, {"version", ORVALIS_VERSION}}}});
    }
    // Ping answers with an empty result object.
    if (name == QLatin1String("ping")) return result(echo, {});
    if (name == QLatin1String("tools/list")) return result(echo, {{"tools", tools()}});
    if (name != QLatin1String("tools/call")) return error(echo, methodNotFound, "Method not found");

    // A missing tool name reads as empty and ends at "Unknown tool".
    const QString tool = params.value("name").toString();
    const QJsonObject arguments = params.value("arguments").toObject();
    if (tool == QLatin1String("status")) return result(echo, toolResult(tools_.status()));
    if (tool == QLatin1String("dev_servers")) return result(echo, toolResult(tools_.servers()));
    if (tool == QLatin1String("top_apps")) {
        const QJsonValue by = arguments.value("by");
        // An absent by means memory; a by that is not one of the four names, or not a string,
        // gives none and an error.
        const auto metric = by.isUndefined() ? std::optional(Metric::memory) : AgentTools::measure(by.toString());
        const QJsonValue limit = arguments.value("limit");
        // A non-number limit is an error; a fractional one such as 2.5 makes toInt return the
        // default 10, and AgentTools::apps clamps the rest.
        if (!metric || (!limit.isUndefined() && !limit.isDouble()))
            return error(echo, invalidParams, "by must be cpu, memory, disk or network; limit a number");
        return result(echo, toolResult(tools_.apps(*metric, limit.toInt(AgentTools::defaultAppCount))));
    }
    if (tool == QLatin1String("quit_app") || tool == QLatin1String("stop_dev_server")) {
        const QJsonValue pid = arguments.value("pid");
        // Anything that is not a number reads as -1 and fails the range check.
        const double number = pid.toDouble(-1);
        // The pid must be a whole number from 1 to 2147483647 so the qint32 cast is exact; 0, 12.5
        // or a string is rejected.
        if (!pid.isDouble() || number != std::floor(number) || number < 1 || number > 0x7fffffff)
            return error(echo, invalidParams, "pid must be a process id");
        const auto outcome = tool == QLatin1String("quit_app") ? tools_.quit(qint32(number)) : tools_.stop(qint32(number));
        return result(echo, toolResult(outcome));
    }
    return error(echo, invalidParams, "Unknown tool");
}

void McpServer::serve(std::istream& input, std::ostream& output) const
{
    std::string line;
    // Runs until readBoundedLine reports end of input; an over-long line is answered with a parse
    // error carrying id null, since its id was dropped.
    for (LineRead read; (read = readBoundedLine(input, line, maxLineBytes)) != LineRead::end;) {
        const std::optional<QByteArray> answer = read == LineRead::tooLong
                                                     ? error("null", parseError, "Parse error")
                                                     : reply(QByteArray::fromStdString(line));
        // Notifications, responses and blank lines produce no output line.
        if (!answer) continue;
        output.write(answer->constData(), answer->size());
        output.put('\n');
        // Flushed after each answer so the client sees it without waiting for more input.
        output.flush();
    }
}

} // namespace orvalis

// The two line handlers of the log decoder: a Claude Code assistant message and a Codex event.
// Only lines that carry the byte needles are decoded; every field is optional, and a field of
// the wrong type makes the whole line count as no record.
#include "app/Core/AIUsage/AIUsageLogDecoder.h"

#include "app/Core/AIUsage/AIUsageScanner.h"
#include "app/Core/AIUsage/NeedleSearch.h"

#include <simdjson.h>

#include <algorithm>

namespace orvalis {

static_assert(AIUsageScanner::linePadding >= simdjson::SIMDJSON_PADDING);

namespace {

using namespace std::string_view_literals;
namespace od = simdjson::ondemand;

constexpr std::string_view assistantNeedle = R"("type":"assistant")"sv;
constexpr std::string_view usageNeedle = R"("usage":{)"sv;
constexpr std::string_view messageIDNeedle = R"("id":"msg_)"sv;
constexpr std::string_view requestIDNeedle = R"("requestId":")"sv;
constexpr std::string_view tokenCountNeedle = R"("type":"token_count")"sv;
constexpr std::string_view turnContextNeedle = R"("type":"turn_context")"sv;
constexpr std::string_view sessionMetaNeedle = R"("type":"session_meta")"sv;

// Each tool's needles, searched in the same pass that finds the end of a line; the places in
// the sets name what the line handlers read back.
constexpr NeedleSearch::NeedleSet claudeNeedles{assistantNeedle, usageNeedle, messageIDNeedle, requestIDNeedle};
enum ClaudeNeedle : size_t { assistantAt, usageAt, messageIDAt, requestIDAt };
constexpr NeedleSearch::NeedleSet codexNeedles{tokenCountNeedle, turnContextNeedle, sessionMetaNeedle};
enum CodexNeedle : size_t { tokenCountAt, turnContextAt, sessionMetaAt };

// A parser that grew for one huge line is replaced, so its memory does not stay.
constexpr size_t keptParserCapacity = size_t(4) << 20;

// Reads optional keys in one pass over the line: a missing key or null is absent; a value of
// another type, or a line that turns out not to be JSON, marks the line. A nested object is read
// before the next key of its parent, since the parser moves forward only.
class Fields {
public:
    bool failed = false;

    std::optional<od::object> object(std::optional<od::object>& parent, std::string_view key)
    {
        return get<od::object>(parent, key);
    }

    std::optional<std::string_view> text(std::optional<od::object>& parent, std::string_view key)
    {
        return get<std::string_view>(parent, key);
    }

    // Whole numbers in the signed 64-bit range only: 1.5, "12" and 1e30 are not counts.
    std::optional<int64_t> integer(std::optional<od::object>& parent, std::string_view key)
    {
        return get<int64_t>(parent, key);
    }

    std::optional<double> number(std::optional<od::object>& parent, std::string_view key)
    {
        return get<double>(parent, key);
    }

private:
    template <class T>
    std::optional<T> get(std::optional<od::object>& parent, std::string_view key)
    {
        if (!parent || failed) return std::nullopt;
        od::value value;
        const simdjson::error_code error = parent->find_field_unordered(key).get(value);
        if (error == simdjson::NO_SUCH_FIELD) return std::nullopt;
        bool isNull = false;
        T result{};
        if (error != simdjson::SUCCESS || value.is_null().get(isNull) != simdjson::SUCCESS) return fail<T>();
        if (isNull) return std::nullopt;
        if (value.get<T>().get(result) != simdjson::SUCCESS) return fail<T>();
        return result;
    }

    template <class T>
    std::optional<T> fail()
    {
        failed = true;
        return std::nullopt;
    }
};

// Counts in the logs are never negative; one that is counts as none.
int64_t count(const std::optional<int64_t>& value)
{
    return std::max<int64_t>(value.value_or(0), 0);
}

QString text(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Appends the bytes as UTF-8 text, invalid sequences replaced.
void appendRepairedUtf8(std::string& target, std::string_view bytes)
{
    if (QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8()) {
        target.append(bytes);
    } else {
        const QByteArray repaired = text(bytes).toUtf8();
        target.append(repaired.constData(), size_t(repaired.size()));
    }
}

struct CodexUsage {
    std::optional<int64_t> input, cachedInput, cacheWrite, output, total;
};

CodexUsage codexUsage(Fields& fields, std::optional<od::object> usage)
{
    return {fields.integer(usage, "input_tokens"), fields.integer(usage, "cached_input_tokens"),
            fields.integer(usage, "cache_write_input_tokens"), fields.integer(usage, "output_tokens"),
            fields.integer(usage, "total_tokens")};
}

struct CodexWindow {
    bool present = false;
    std::optional<double> usedPercent;
    std::optional<int64_t> windowMinutes;
    std::optional<double> resetsAt;

    std::optional<AIPlanLimit> limit() const
    {
        if (!present || !usedPercent || !resetsAt) return std::nullopt;
        return AIPlanLimit{*usedPercent, windowMinutes.value_or(0), Date::fromSecondsSince1970(*resetsAt)};
    }
};

CodexWindow codexWindow(Fields& fields, std::optional<od::object> window)
{
    return {window.has_value(), fields.number(window, "used_percent"), fields.integer(window, "window_minutes"),
            fields.number(window, "resets_at")};
}

} // namespace

struct AIUsageLogDecoder::Parser {
    explicit Parser(size_t maximumCapacity) : maximumCapacity(maximumCapacity), parser(maximumCapacity) {}

    // Starts reading a line as one JSON object; false when it is none. Every line buffer keeps
    // linePadding readable bytes behind the line.
    bool start(std::string_view line, std::optional<od::object>& root)
    {
        if (parser.capacity() > keptParserCapacity) parser = od::parser(maximumCapacity);
        const simdjson::padded_string_view padded(line.data(), line.size(), line.size() + AIUsageScanner::linePadding);
        od::object object;
        if (parser.iterate(padded).get(document) != simdjson::SUCCESS || document.get_object().get(object) != simdjson::SUCCESS)
            return false;
        root = object;
        return true;
    }

    size_t maximumCapacity;
    od::parser parser;
    od::document document;
};

AIUsageLogDecoder::AIUsageLogDecoder(QString home)
    : home_(std::move(home)), parser_(std::make_unique<Parser>(AIUsageScanner::maximumDecodedLineBytes))
{
}

AIUsageLogDecoder::~AIUsageLogDecoder() = default;

QString AIUsageLogDecoder::cachedProjectName(std::string_view cwd)
{
    // Sessions stay in one folder for many lines.
    if (!lastProject_ || lastProject_->first != cwd)
        lastProject_.emplace(std::string(cwd), AIUsageScanner::projectName(text(cwd), QString(), home_));
    return lastProject_->second;
}

const NeedleSearch::NeedleSet& AIUsageLogDecoder::needles(AITool tool)
{
    return tool == AITool::claude ? claudeNeedles : codexNeedles;
}

void AIUsageLogDecoder::claudeLine(std::string_view line, const NeedleSearch::LineScan& scan, AIUsageLogFile& file)
{
    if (!scan.found[assistantAt] || !scan.found[usageAt]) return;
    AIUsageLogLine decoded;
    decoded.kind = AIUsageLogLine::Kind::claudeMessage;

    // The same message can be logged in more than one file (a resumed or branched session).
    if (const auto at = scan.found[messageIDAt]) {
        const size_t start = *at + messageIDNeedle.size();
        const size_t quote = line.find('"', start);
        if (quote != std::string_view::npos) {
            std::string_view requestID;
            if (const auto requestAt = scan.found[requestIDAt]) {
                const size_t requestStart = *requestAt + requestIDNeedle.size();
                const size_t requestQuote = line.find('"', requestStart);
                if (requestQuote != std::string_view::npos)
                    requestID = line.substr(requestStart, requestQuote - requestStart);
            }
            messageKey_.assign("msg_");
            appendRepairedUtf8(messageKey_, line.substr(start, quote - start));
            messageKey_ += ':';
            appendRepairedUtf8(messageKey_, requestID);
            decoded.messageKey = AIUsageCache::fnv1a(QByteArrayView(messageKey_.data(), qsizetype(messageKey_.size())));
        }
    }
    // What the message was counted with before depends on the lines of other files, which the
    // scanner applies in order.
    if (claudeRecord(line, decoded)) file.lines.push_back(std::move(decoded));
}

bool AIUsageLogDecoder::claudeRecord(std::string_view line, AIUsageLogLine& decoded)
{
    std::optional<od::object> root;
    if (!parser_->start(line, root)) return false;
    // Keys in the order the assistant writes them, so the parser rarely has to wrap around.
    Fields fields;
    const auto cwd = fields.text(root, "cwd");
    auto message = fields.object(root, "message");
    fields.text(message, "id");
    const auto model = fields.text(message, "model");
    auto usage = fields.object(message, "usage");
    const auto input = fields.integer(usage, "input_tokens");
    const auto cacheWrite = fields.integer(usage, "cache_creation_input_tokens");
    const auto cacheRead = fields.integer(usage, "cache_read_input_tokens");
    auto cacheCreation = fields.object(usage, "cache_creation");
    const auto oneHourWrites = fields.integer(cacheCreation, "ephemeral_1h_input_tokens");
    const auto output = fields.integer(usage, "output_tokens");
    fields.text(root, "requestId");
    const auto type = fields.text(root, "type");
    const auto timestamp = fields.text(root, "timestamp");
    if (fields.failed || type != "assistant"sv || !message || !usage || !model || !model->starts_with("claude"))
        return false;
    decoded.moment = AIUsageScanner::date(timestamp);
    if (!decoded.moment) return false;

    if (cwd) decoded.project = cachedProjectName(*cwd);
    AIUsageCache::Counts& counts = decoded.counts;
    counts.input = count(input);
    counts.output = count(output);
    counts.cacheWrite = count(cacheWrite);
    counts.cacheWrite1h = std::min<int64_t>(count(oneHourWrites), counts.cacheWrite);
    counts.cacheRead = count(cacheRead);
    if (!lastModel_ || lastModel_->first != *model)
        lastModel_.emplace(std::string(*model), AIUsageScanner::normalizedModel(*model));
    decoded.model = lastModel_->second;
    return true;
}

void AIUsageLogDecoder::codexLine(std::string_view line, const NeedleSearch::LineScan& scan, AIUsageLogFile& file)
{
    const bool tokenEvent = scan.found[tokenCountAt].has_value();
    if (!tokenEvent && !scan.found[turnContextAt]) {
        if (scan.found[sessionMetaAt]) codexSessionLine(line, file);
        return;
    }

    std::optional<od::object> root;
    if (!parser_->start(line, root)) return;
    Fields fields;
    const auto timestamp = fields.text(root, "timestamp");
    const auto type = fields.text(root, "type");
    auto payload = fields.object(root, "payload");
    const auto payloadType = fields.text(payload, "type");
    const auto cwd = fields.text(payload, "cwd");
    const auto model = fields.text(payload, "model");
    auto info = fields.object(payload, "info");
    const CodexUsage total = codexUsage(fields, fields.object(info, "total_token_usage"));
    const auto lastUsageObject = fields.object(info, "last_token_usage");
    const CodexUsage last = codexUsage(fields, lastUsageObject);
    auto rateLimits = fields.object(payload, "rate_limits");
    const CodexWindow primary = codexWindow(fields, fields.object(rateLimits, "primary"));
    const CodexWindow secondary = codexWindow(fields, fields.object(rateLimits, "secondary"));
    const auto plan = fields.text(rateLimits, "plan_type");
    if (fields.failed || !payload) return;

    AIUsageLogLine decoded;
    if (type == "turn_context"sv) {
        if (!model && !cwd) return;
        decoded.kind = AIUsageLogLine::Kind::codexTurn;
        if (model) decoded.model = text(*model);
        if (cwd) decoded.project = cachedProjectName(*cwd);
        file.lines.push_back(std::move(decoded));
        return;
    }
    if (!tokenEvent || payloadType != "token_count"sv) return;

    decoded.kind = AIUsageLogLine::Kind::codexTokens;
    decoded.moment = AIUsageScanner::date(timestamp);
    if (rateLimits && decoded.moment) {
        std::optional<QString> planName;
        if (plan) planName = text(*plan);
        decoded.limits = AICodexLimits{*decoded.moment, planName, primary.limit(), secondary.limit()};
    }
    if (info && total.total && lastUsageObject && decoded.moment) {
        decoded.total = *total.total;
        AIUsageCache::Counts& counts = decoded.counts;
        const int64_t cached = count(last.cachedInput);
        counts.input = std::max<int64_t>(count(last.input) - cached, 0);
        counts.output = count(last.output);
        counts.cacheWrite = count(last.cacheWrite);
        counts.cacheRead = cached;
    }
    if (decoded.limits || decoded.total) file.lines.push_back(std::move(decoded));
}

void AIUsageLogDecoder::codexSessionLine(std::string_view line, AIUsageLogFile& file)
{
    // The first key of the payload; the rest of it (instructions, the repository) is skipped.
    std::optional<od::object> root;
    if (!parser_->start(line, root)) return;
    Fields fields;
    const auto type = fields.text(root, "type");
    auto payload = fields.object(root, "payload");
    const auto id = fields.text(payload, "id");
    if (fields.failed || type != "session_meta"sv || !id || id->empty()) return;
    AIUsageLogLine decoded;
    decoded.kind = AIUsageLogLine::Kind::codexSession;
    decoded.session = text(*id);
    file.lines.push_back(std::move(decoded));
}

} // namespace orvalis

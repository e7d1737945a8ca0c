// The two line handlers of the log reader: a Claude Code assistant message and a Codex event.
// Only lines that carry the byte needles are decoded; every field is optional, and a field of
// the wrong type makes the whole line count as no record.
#include "app/Core/AIUsage/AIUsageScanner.h"

#include "app/Core/AIUsage/NeedleSearch.h"

#include <simdjson.h>

#include <algorithm>

namespace orvalis {

static_assert(AIUsageScanner::linePadding >= simdjson::SIMDJSON_PADDING);

namespace {

using namespace std::string_view_literals;
namespace dom = simdjson::dom;

constexpr std::string_view assistantNeedle = R"("type":"assistant")"sv;
constexpr std::string_view usageNeedle = R"("usage":{)"sv;
constexpr std::string_view messageIDNeedle = R"("id":"msg_)"sv;
constexpr std::string_view requestIDNeedle = R"("requestId":")"sv;
constexpr std::string_view tokenCountNeedle = R"("type":"token_count")"sv;
constexpr std::string_view turnContextNeedle = R"("type":"turn_context")"sv;

// A parser that grew for one huge line is replaced, so its memory does not stay.
constexpr size_t keptParserCapacity = size_t(4) << 20;

// Reads optional keys: a missing key or null is absent; a value of another type marks the line.
class Fields {
public:
    bool failed = false;

    std::optional<dom::object> object(const std::optional<dom::object>& parent, std::string_view key)
    {
        return get<dom::object>(parent, key);
    }

    std::optional<std::string_view> text(const std::optional<dom::object>& parent, std::string_view key)
    {
        return get<std::string_view>(parent, key);
    }

    // Whole numbers in the signed 64-bit range only: 1.5, "12" and 1e30 are not counts.
    std::optional<int64_t> integer(const std::optional<dom::object>& parent, std::string_view key)
    {
        return get<int64_t>(parent, key);
    }

    std::optional<double> number(const std::optional<dom::object>& parent, std::string_view key)
    {
        return get<double>(parent, key);
    }

private:
    template <class T>
    std::optional<T> get(const std::optional<dom::object>& parent, std::string_view key)
    {
        const auto element = value(parent, key);
        if (!element) return std::nullopt;
        T result{};
        if (element->get<T>().get(result) != simdjson::SUCCESS) {
            failed = true;
            return std::nullopt;
        }
        return result;
    }

    static std::optional<dom::element> value(const std::optional<dom::object>& parent, std::string_view key)
    {
        if (!parent) return std::nullopt;
        dom::element element;
        if (parent->at_key(key).get(element) != simdjson::SUCCESS || element.is_null()) return std::nullopt;
        return element;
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

// The bytes as UTF-8 text, invalid sequences replaced.
QByteArray repairedUtf8(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    return view.isValidUtf8() ? view.toByteArray() : text(bytes).toUtf8();
}

struct CodexUsage {
    std::optional<int64_t> input, cachedInput, cacheWrite, output, total;
};

CodexUsage codexUsage(Fields& fields, const std::optional<dom::object>& usage)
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

CodexWindow codexWindow(Fields& fields, const std::optional<dom::object>& window)
{
    return {window.has_value(), fields.number(window, "used_percent"), fields.integer(window, "window_minutes"),
            fields.number(window, "resets_at")};
}

} // namespace

struct AIUsageScanner::Parser {
    explicit Parser(size_t maximumCapacity) : maximumCapacity(maximumCapacity), dom(maximumCapacity) {}

    // The line's top-level object; absent for anything that is not one valid JSON object.
    std::optional<dom::object> parse(std::string_view line)
    {
        if (dom.capacity() > keptParserCapacity) dom = dom::parser(maximumCapacity);
        dom::element root;
        // Every line buffer keeps linePadding readable bytes behind the line.
        if (dom.parse(line.data(), line.size(), false).get(root) != simdjson::SUCCESS) return std::nullopt;
        dom::object object;
        if (root.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
        return object;
    }

    size_t maximumCapacity;
    dom::parser dom;
};

AIUsageScanner::AIUsageScanner(const QString& cacheURL, const QString& claudeRoot, const QString& codexRoot,
                               const QTimeZone& zone, const QString& home, int busyTimeoutMs)
    : cache_(cacheURL, zone, busyTimeoutMs),
      claudeRoot_(claudeRoot),
      codexRoot_(codexRoot),
      home_(home),
      zone_(zone),
      parser_(std::make_unique<Parser>(maximumDecodedLineBytes))
{
}

AIUsageScanner::~AIUsageScanner() = default;

int AIUsageScanner::claudeLine(std::string_view line, FileState& state)
{
    if (!NeedleSearch::find(assistantNeedle, line) || !NeedleSearch::find(usageNeedle, line)) return 0;

    // The same message can be logged in more than one file (a resumed or branched session).
    if (const auto at = NeedleSearch::find(messageIDNeedle, line)) {
        const size_t start = *at + messageIDNeedle.size();
        const size_t quote = line.find('"', start);
        if (quote != std::string_view::npos) {
            std::string_view requestID;
            if (const auto requestAt = NeedleSearch::find(requestIDNeedle, line)) {
                const size_t requestStart = *requestAt + requestIDNeedle.size();
                const size_t requestQuote = line.find('"', requestStart);
                if (requestQuote != std::string_view::npos)
                    requestID = line.substr(requestStart, requestQuote - requestStart);
            }
            const QByteArray key = "msg_" + repairedUtf8(line.substr(start, quote - start)) + ':' + repairedUtf8(requestID);
            if (!cache_.isFirstSighting(key)) return 0;
        }
    }

    const auto root = parser_->parse(line);
    if (!root) return 0;
    Fields fields;
    const auto type = fields.text(root, "type");
    const auto timestamp = fields.text(root, "timestamp");
    fields.text(root, "requestId");
    const auto cwd = fields.text(root, "cwd");
    const auto message = fields.object(root, "message");
    fields.text(message, "id");
    const auto model = fields.text(message, "model");
    const auto usage = fields.object(message, "usage");
    const auto input = fields.integer(usage, "input_tokens");
    const auto output = fields.integer(usage, "output_tokens");
    const auto cacheWrite = fields.integer(usage, "cache_creation_input_tokens");
    const auto cacheRead = fields.integer(usage, "cache_read_input_tokens");
    const auto cacheCreation = fields.object(usage, "cache_creation");
    const auto oneHourWrites = fields.integer(cacheCreation, "ephemeral_1h_input_tokens");
    if (fields.failed || type != "assistant"sv || !message || !usage || !model || !model->starts_with("claude"))
        return 0;
    const auto dayText = day(timestamp);
    if (!dayText) return 0;

    if (cwd) state.project = projectName(text(*cwd), QString(), home_);
    AIUsageCache::Counts counts;
    counts.input = count(input);
    counts.output = count(output);
    counts.cacheWrite = count(cacheWrite);
    counts.cacheWrite1h = std::min<int64_t>(count(oneHourWrites), counts.cacheWrite);
    counts.cacheRead = count(cacheRead);
    cache_.add({*dayText, AITool::claude, normalizedModel(*model), state.project}, counts);
    return 1;
}

int AIUsageScanner::codexLine(std::string_view line, FileState& state)
{
    const bool tokenEvent = NeedleSearch::find(tokenCountNeedle, line).has_value();
    if (!tokenEvent && !NeedleSearch::find(turnContextNeedle, line)) return 0;

    const auto root = parser_->parse(line);
    if (!root) return 0;
    Fields fields;
    const auto timestamp = fields.text(root, "timestamp");
    const auto type = fields.text(root, "type");
    const auto payload = fields.object(root, "payload");
    const auto payloadType = fields.text(payload, "type");
    const auto model = fields.text(payload, "model");
    const auto cwd = fields.text(payload, "cwd");
    const auto info = fields.object(payload, "info");
    const CodexUsage total = codexUsage(fields, fields.object(info, "total_token_usage"));
    const auto lastUsageObject = fields.object(info, "last_token_usage");
    const CodexUsage last = codexUsage(fields, lastUsageObject);
    const auto rateLimits = fields.object(payload, "rate_limits");
    const CodexWindow primary = codexWindow(fields, fields.object(rateLimits, "primary"));
    const CodexWindow secondary = codexWindow(fields, fields.object(rateLimits, "secondary"));
    const auto plan = fields.text(rateLimits, "plan_type");
    if (fields.failed || !payload) return 0;

    if (type == "turn_context"sv) {
        if (model) state.model = text(*model);
        if (cwd) state.project = projectName(text(*cwd), QString(), home_);
        return 0;
    }
    if (!tokenEvent || payloadType != "token_count"sv) return 0;

    if (rateLimits) {
        const auto eventDate = date(timestamp);
        const Date latest = cache_.latestLimits() ? cache_.latestLimits()->date : Date::distantPast();
        if (eventDate && *eventDate >= latest) {
            std::optional<QString> planName;
            if (plan) planName = text(*plan);
            cache_.setLatestLimits(AICodexLimits{*eventDate, planName, primary.limit(), secondary.limit()});
        }
    }

    if (!info || !total.total || !lastUsageObject || *total.total == state.lastTotal) return 0;
    const auto dayText = day(timestamp);
    if (!dayText) return 0;
    state.lastTotal = *total.total;

    AIUsageCache::Counts counts;
    const int64_t cached = count(last.cachedInput);
    counts.input = std::max<int64_t>(count(last.input) - cached, 0);
    counts.output = count(last.output);
    counts.cacheWrite = count(last.cacheWrite);
    counts.cacheRead = cached;
    const QString project = state.project.isEmpty() ? QStringLiteral("Home") : state.project;
    cache_.add({*dayText, AITool::codex, state.model, project}, counts);
    return 1;
}

} // namespace orvalis

/*
 * Names the two assistants by display string, adds and raises token counts without wrapping, names
 * plan-limit windows, and stores the Codex plan limits as compact JSON. The counting structs only
 * combine field by field: `operator+=` sums, and `raiseTo` keeps the larger count and reports the
 * growth. `encodeCodexLimits` and `decodeCodexLimits` use the same key constants and the same
 * seconds-since-reference-date form, so a value that encodes decodes back to an equal one. Any
 * unwritable or mistyped part makes the whole value absent rather than partial.
 */
#include "app/Core/AIUsage/AIUsageRecords.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace orvalis {

QString rawValue(AITool tool)
{
    // Both enum values are handled; the empty string after the switch is reached only by a value
    // outside the enum.
    switch (tool) {
    case AITool::claude: return QStringLiteral("Claude Code");
    case AITool::codex: return QStringLiteral("Codex");
    }
    return {};
}

template <>
QList<AITool> allCases<AITool>()
{
    return {AITool::claude, AITool::codex};
}

template <>
std::optional<AITool> fromRawValue<AITool>(QStringView raw)
{
    // An exact, case-sensitive match against each display string, so "codex" gives no tool.
    for (AITool tool : allCases<AITool>()) {
        if (raw == rawValue(tool)) return tool;
    }
    return std::nullopt;
}

qint64 AITokens::total() const
{
    int64_t sum = 0;
    // Each addition is clamped by `saturatingAdd`, so four counts near the largest value give the
    // largest value.
    for (const qint64 count : {input, output, cacheWrite, cacheRead}) sum = saturatingAdd(sum, int64_t(count));
    return sum;
}

AITokens& AITokens::operator+=(const AITokens& other)
{
    input = saturatingAdd(int64_t(input), int64_t(other.input));
    output = saturatingAdd(int64_t(output), int64_t(other.output));
    cacheWrite = saturatingAdd(int64_t(cacheWrite), int64_t(other.cacheWrite));
    cacheRead = saturatingAdd(int64_t(cacheRead), int64_t(other.cacheRead));
    return *this;
}

AIUsageCounts& AIUsageCounts::operator+=(const AIUsageCounts& other)
{
    input = saturatingAdd(int64_t(input), int64_t(other.input));
    output = saturatingAdd(int64_t(output), int64_t(other.output));
    cacheWrite = saturatingAdd(int64_t(cacheWrite), int64_t(other.cacheWrite));
    cacheWrite1h = saturatingAdd(int64_t(cacheWrite1h), int64_t(other.cacheWrite1h));
    cacheRead = saturatingAdd(int64_t(cacheRead), int64_t(other.cacheRead));
    return *this;
}

// Example: input 10 raised to 15 gives growth 5 and input becomes 15; raised to 7 it gives growth
// 0 and stays 10.
AIUsageCounts AIUsageCounts::raiseTo(const AIUsageCounts& other)
{
    AIUsageCounts growth;
    for (auto field : {&AIUsageCounts::input, &AIUsageCounts::output, &AIUsageCounts::cacheWrite,
                       &AIUsageCounts::cacheWrite1h, &AIUsageCounts::cacheRead}) {
        if (other.*field <= this->*field) continue;
        // A stored count may be anything; the growth stops at the largest count.
        int64_t difference = 0;
        // A negative stored count below a large new one can overflow the subtraction; the growth
        // is then clamped.
        if (__builtin_sub_overflow(int64_t(other.*field), int64_t(this->*field), &difference))
            difference = std::numeric_limits<int64_t>::max();
        growth.*field = difference;
        this->*field = other.*field;
    }
    return growth;
}

QString AIPlanLimit::name() const
{
    // 10080 minutes is seven days and 300 is five hours. Otherwise whole days win: 2880 gives
    // "2-day", and 0, the decoder's value when the log omits the window, gives "0-day". Any other
    // count is truncated to whole hours, so 90 gives "1-hour".
    if (windowMinutes == 10080) return L10n::tr("Weekly");
    if (windowMinutes == 300) return L10n::tr("5-hour");
    if (windowMinutes % 1440 == 0) return L10n::format("%lld-day", windowMinutes / 1440);
    return L10n::format("%lld-hour", windowMinutes / 60);
}

QList<AIPlanLimit> AICodexLimits::limits() const
{
    QList<AIPlanLimit> list;
    if (primary) list.append(*primary);
    if (secondary) list.append(*secondary);
    return list;
}

std::optional<AIPlanLimit> AICodexLimits::tightest(Date now) const
{
    std::optional<AIPlanLimit> best;
    for (const AIPlanLimit& limit : limits()) {
        // A window whose reset time equals `now` counts as reset. The strict `>` below keeps the
        // earlier window, the primary, on a tie.
        if (!(limit.resetsAt > now)) continue;
        if (!best || limit.usedPercent > best->usedPercent) best = limit;
    }
    return best;
}

namespace {

const QString dateKey = QStringLiteral("date");
const QString planKey = QStringLiteral("plan");
const QString primaryKey = QStringLiteral("primary");
const QString secondaryKey = QStringLiteral("secondary");
const QString usedPercentKey = QStringLiteral("usedPercent");
const QString windowMinutesKey = QStringLiteral("windowMinutes");
const QString resetsAtKey = QStringLiteral("resetsAt");

std::optional<QJsonObject> encodeLimit(const AIPlanLimit& limit)
{
    const double resetsAt = limit.resetsAt.timeIntervalSinceReferenceDate();
    // JSON has no infinity or NaN, so such a window cannot be stored and fails the whole encoding.
    if (!std::isfinite(limit.usedPercent) || !std::isfinite(resetsAt)) return std::nullopt;
    return QJsonObject{{usedPercentKey, limit.usedPercent},
                       {windowMinutesKey, QJsonValue(qint64(limit.windowMinutes))},
                       {resetsAtKey, resetsAt}};
}

std::optional<double> finiteNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // Qt reads every JSON number as a double, so whole numbers pass here too.
    if (!value.isDouble() || !std::isfinite(value.toDouble())) return std::nullopt;
    return value.toDouble();
}

// Absent key → {nullopt, ok}; a present key that is not a window → not ok.
std::pair<std::optional<AIPlanLimit>, bool> decodeLimit(const QJsonObject& parent, const QString& key)
{
    const QJsonValue value = parent.value(key);
    if (value.isUndefined() || value.isNull()) return {std::nullopt, true};
    if (!value.isObject()) return {std::nullopt, false};
    const QJsonObject object = value.toObject();
    const auto usedPercent = finiteNumber(object, usedPercentKey);
    const auto minutes = finiteNumber(object, windowMinutesKey);
    const auto resetsAt = finiteNumber(object, resetsAtKey);
    if (!usedPercent || !minutes || !resetsAt) return {std::nullopt, false};
    const auto wholeMinutes = checkedInteger<qint64>(*minutes);
    // Comparing back rejects a fractional count such as 1.5, which would not equal its integer.
    if (!wholeMinutes || double(*wholeMinutes) != *minutes) return {std::nullopt, false};
    return {AIPlanLimit{*usedPercent, *wholeMinutes, Date::fromReferenceDate(*resetsAt)}, true};
}

} // namespace

std::optional<QByteArray> encodeCodexLimits(const AICodexLimits& limits)
{
    const double date = limits.date.timeIntervalSinceReferenceDate();
    if (!std::isfinite(date)) return std::nullopt;
    QJsonObject object{{dateKey, date}};
    if (limits.plan) object.insert(planKey, *limits.plan);
    // A window that cannot be encoded drops the whole object instead of storing the limits without
    // it.
    for (const auto& [key, limit] : {std::pair{primaryKey, limits.primary}, std::pair{secondaryKey, limits.secondary}}) {
        if (!limit) continue;
        const auto encoded = encodeLimit(*limit);
        if (!encoded) return std::nullopt;
        object.insert(key, *encoded);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AICodexLimits> decodeCodexLimits(QByteArrayView json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    // A document that is valid JSON but not an object, such as an array, is unreadable too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const auto date = finiteNumber(object, dateKey);
    if (!date) return std::nullopt;
    AICodexLimits limits;
    limits.date = Date::fromReferenceDate(*date);
    const QJsonValue plan = object.value(planKey);
    // An absent or null plan leaves it unset; a number or other non-string rejects the whole
    // value.
    if (plan.isString())
        limits.plan = plan.toString();
    else if (!plan.isUndefined() && !plan.isNull())
        return std::nullopt;
    const auto [primary, primaryOk] = decodeLimit(object, primaryKey);
    const auto [secondary, secondaryOk] = decodeLimit(object, secondaryKey);
    // Both windows are checked, so one malformed window rejects the value even when the other is
    // fine.
    if (!primaryOk || !secondaryOk) return std::nullopt;
    limits.primary = primary;
    limits.secondary = secondary;
    return limits;
}

} // namespace orvalis

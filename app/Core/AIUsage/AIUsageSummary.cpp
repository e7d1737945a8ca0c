#include "app/Core/AIUsage/AIUsageSummary.h"

#include "app/Core/Model/L10n.h"
#include "Helper/Shared/Base/Numeric.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace orvalis {

QString rawValue(AITool tool)
{
    switch (tool) {
    case AITool::claude: return QStringLiteral("Claude Code");
    case AITool::codex: return QStringLiteral("Codex");
    }
    return {};
}

qint64 AITokens::total() const
{
    int64_t sum = 0;
    for (const qint64 count : {input, output, cacheWrite, cacheRead}) sum = saturatingAdd(sum, int64_t(count));
    return sum;
}

QString AIPlanLimit::name() const
{
    if (windowMinutes == 10080) return L10n::tr("Weekly");
    if (windowMinutes == 300) return L10n::tr("5-hour");
    if (windowMinutes != 0 && windowMinutes % 1440 == 0) return L10n::format("%lld-day", windowMinutes / 1440);
    return L10n::format("%lld-hour", windowMinutes / 60);
}

std::optional<AIPlanLimit> AICodexLimits::tightest(Date now) const
{
    std::optional<AIPlanLimit> best;
    for (const auto& limit : {primary, secondary}) {
        if (!limit || !(limit->resetsAt > now)) continue;
        if (!best || limit->usedPercent > best->usedPercent) best = limit;
    }
    return best;
}

Date AIUsageSummary::startOfPeriod(int days, Date now)
{
    const auto milliseconds = checkedInteger<qint64>(now.secondsSince1970 * 1000);
    if (!milliseconds) return now;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*milliseconds, QTimeZone::systemTimeZone());
    const QDate day = local.date().addDays(-(qint64(days) - 1));
    if (!day.isValid()) return now;
    const QDateTime start = day.startOfDay(QTimeZone::systemTimeZone());
    if (!start.isValid()) return now;
    return Date::fromSecondsSince1970(double(start.toMSecsSinceEpoch()) / 1000);
}

AITokens AIUsageSummary::tokens(Date since, std::optional<AITool> tool) const
{
    AITokens sum;
    for (const AIUsageRow& row : rows) {
        if (row.day < since || (tool && row.tool != *tool)) continue;
        sum.input = saturatingAdd(int64_t(sum.input), int64_t(row.tokens.input));
        sum.output = saturatingAdd(int64_t(sum.output), int64_t(row.tokens.output));
        sum.cacheWrite = saturatingAdd(int64_t(sum.cacheWrite), int64_t(row.tokens.cacheWrite));
        sum.cacheRead = saturatingAdd(int64_t(sum.cacheRead), int64_t(row.tokens.cacheRead));
    }
    return sum;
}

} // namespace orvalis

#pragma once

#include "platform/Date.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// The coding assistants whose token usage is counted.
enum class AITool { claude, codex };

// "Claude Code", "Codex".
QString rawValue(AITool tool);

struct AITokens {
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheWrite = 0;
    qint64 cacheRead = 0;

    // All four counts; stops at the largest count rather than wrapping.
    qint64 total() const;

    bool operator==(const AITokens&) const = default;
};

// One rate-limit window of the Codex assistant.
struct AIPlanLimit {
    double usedPercent = 0; // 0...100
    int windowMinutes = 0;
    Date resetsAt;

    // "Weekly", "5-hour", "%lld-day" or "%lld-hour", localized.
    QString name() const;

    bool operator==(const AIPlanLimit&) const = default;
};

struct AICodexLimits {
    Date date;
    std::optional<QString> plan;
    std::optional<AIPlanLimit> primary;
    std::optional<AIPlanLimit> secondary;

    // Of the windows that have not reset yet, the fullest; the primary one on a tie.
    std::optional<AIPlanLimit> tightest(Date now) const;

    bool operator==(const AICodexLimits&) const = default;
};

// One day's tokens of one assistant.
struct AIUsageRow {
    Date day; // start of the day
    AITool tool = AITool::claude;
    AITokens tokens;

    bool operator==(const AIUsageRow&) const = default;
};

// The latest refresh of the usage store; empty (no rows, nothing known) before the first one.
struct AIUsageSummary {
    QList<AIUsageRow> rows;
    std::optional<AICodexLimits> codexLimits;
    std::optional<Date> updatedAt;

    // Start of the local calendar day containing `now`, moved back `days` − 1 days (1 gives
    // the start of today); `now` itself when the calendar cannot say.
    static Date startOfPeriod(int days, Date now);

    // Sums of the rows from `since` on, of one tool or (none) of every tool.
    AITokens tokens(Date since, std::optional<AITool> tool = std::nullopt) const;

    bool operator==(const AIUsageSummary&) const = default;
};

} // namespace orvalis

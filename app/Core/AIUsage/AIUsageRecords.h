#pragma once

#include "app/Core/Values/RawValue.h"
#include "platform/runtime/Date.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// The coding assistants whose token usage is counted.
enum class AITool { claude, codex };

// "Claude Code", "Codex".
QString rawValue(AITool tool);
template <>
std::optional<AITool> fromRawValue<AITool>(QStringView raw);
template <>
QList<AITool> allCases<AITool>();

struct AITokens {
    qint64 input = 0;      // outside the prompt cache
    qint64 output = 0;
    qint64 cacheWrite = 0; // both cache lifetimes together
    qint64 cacheRead = 0;

    // All four counts; stops at the largest count rather than wrapping.
    qint64 total() const;
    // Field-wise sum, saturating.
    AITokens& operator+=(const AITokens& other);

    bool operator==(const AITokens&) const = default;
};

// The counts of one stored total, or of what one message was counted with.
struct AIUsageCounts {
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheWrite = 0;   // every cache write
    qint64 cacheWrite1h = 0; // the one-hour part of cacheWrite
    qint64 cacheRead = 0;

    AIUsageCounts& operator+=(const AIUsageCounts& other); // saturating
    // Raises each count to at least the other's; what the counts grew by.
    AIUsageCounts raiseTo(const AIUsageCounts& other);
    bool isZero() const { return *this == AIUsageCounts{}; }

    bool operator==(const AIUsageCounts&) const = default;
};

// One rate-limit window of the Codex plan.
struct AIPlanLimit {
    double usedPercent = 0; // 0...100
    qint64 windowMinutes = 0;
    Date resetsAt;

    // "Weekly", "5-hour", "%lld-day" or "%lld-hour", localized.
    QString name() const;

    bool operator==(const AIPlanLimit&) const = default;
};

// The latest plan limits seen in the Codex logs.
struct AICodexLimits {
    Date date; // of the log event that carried them
    std::optional<QString> plan;
    std::optional<AIPlanLimit> primary;
    std::optional<AIPlanLimit> secondary;

    // Primary then secondary, leaving out an absent one.
    QList<AIPlanLimit> limits() const;
    // Of the windows that have not reset yet, the fullest; the primary one on a tie.
    std::optional<AIPlanLimit> tightest(Date now) const;

    bool operator==(const AICodexLimits&) const = default;
};

// The stored form: one JSON object, dates as seconds since 2001. Absent when a value cannot be
// written as JSON (a non-finite number).
std::optional<QByteArray> encodeCodexLimits(const AICodexLimits& limits);
// Requires "date" and, in each window present, "usedPercent", "windowMinutes" (a whole number)
// and "resetsAt"; a key of the wrong type makes the whole value unreadable.
std::optional<AICodexLimits> decodeCodexLimits(QByteArrayView json);

// The figures of one scan of the assistants' logs.
struct AIScanStats {
    qint64 files = 0;   // files that had new bytes
    qint64 bytes = 0;   // new bytes to read, over those files
    qint64 records = 0; // usage records counted
    double seconds = 0;
    double cpuSeconds = 0; // processor time of the scan, its decoding threads included

    bool operator==(const AIScanStats&) const = default;
};

} // namespace orvalis

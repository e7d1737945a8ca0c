#pragma once

#include "app/Core/AIUsage/AIUsageRecords.h"
#include "platform/runtime/Date.h"

#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace orvalis {

// The tokens of one tool, model and project on one local calendar day.
struct AIUsageRow {
    Date day; // local start of the day
    AITool tool = AITool::claude;
    QString model;
    QString project;
    AITokens tokens;
    std::optional<double> cost; // US dollars at list price; absent for an unpriced model

    // "1740787200.0|Codex|gpt-5-codex|shop"
    QString id() const;

    bool operator==(const AIUsageRow&) const = default;
};

struct AIModelTotal {
    AITool tool = AITool::claude;
    QString model;
    AITokens tokens;
    std::optional<double> cost; // absent when no row of the model had a price

    QString id() const; // "Codex|gpt-5-codex"

    bool operator==(const AIModelTotal&) const = default;
};

struct AIProjectTotal {
    QString name;
    AITokens tokens;
    double cost = 0; // unpriced rows count 0

    const QString& id() const { return name; }

    bool operator==(const AIProjectTotal&) const = default;
};

// A day as seconds since 1970, always with a fractional part: "1740787200.0".
QString dayIdText(Date day);

// The last 30 days of usage as the cache last summed them; empty before the first refresh.
struct AIUsageSummary {
    QList<AIUsageRow> rows; // ascending by day
    std::optional<AICodexLimits> codexLimits;
    std::optional<Date> updatedAt;
    std::optional<AIScanStats> lastScan;
    // The reader could not read its own store: the rows say nothing about the usage.
    bool storeUnreadable = false;

    // Start of the local calendar day containing `now`, moved back `days` − 1 days (1 gives
    // the start of today); `now` itself when the calendar cannot say.
    static Date startOfPeriod(int days, Date now, const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The rows from `since` on, of one tool or (none) of every tool, in their order.
    QList<AIUsageRow> rowsSince(Date since, std::optional<AITool> tool = std::nullopt) const;
    // Sums of those rows.
    AITokens tokens(Date since, std::optional<AITool> tool = std::nullopt) const;
    // Sum of their known costs.
    double cost(Date since, std::optional<AITool> tool = std::nullopt) const;

    // One total per tool and model, dearest first; unpriced models after every priced one;
    // equal costs by more tokens.
    QList<AIModelTotal> byModel(Date since) const;
    // One total per project name over both tools, dearest first, then by more tokens.
    QList<AIProjectTotal> byProject(Date since) const;

    bool operator==(const AIUsageSummary&) const = default;
};

} // namespace orvalis

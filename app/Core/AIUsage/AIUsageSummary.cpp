/*
 * Derives views from a summary's day rows: text ids for rows and model totals, the local start of
 * a period, filtered row lists and sums, and per-model and per-project totals. Each query keeps
 * only rows whose day is at or after `since`, and none of them changes the rows. byModel and
 * byProject share one grouping helper that keeps keys in first-seen order, then sort stably, so
 * totals that tie on both cost and tokens keep that order.
 */
#include "app/Core/AIUsage/AIUsageSummary.h"

#include "Helper/Shared/Base/Numeric.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvalis {

QString dayIdText(Date day)
{
    char buffer[64];
    // Without a format, to_chars writes the shortest text that reads back to the same double, so
    // 1740787200 gives "1740787200" and 1740787200.5 gives "1740787200.5"; a failed conversion
    // gives an empty id.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, day.secondsSince1970);
    if (error != std::errc()) return {};
    QString text = QString::fromLatin1(buffer, end - buffer);
    // The shortest form drops the fraction of a whole number; the id always shows one.
    if (std::isfinite(day.secondsSince1970) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString AIUsageRow::id() const
{
    return dayIdText(day) + u'|' + rawValue(tool) + u'|' + model + u'|' + project;
}

QString AIModelTotal::id() const
{
    return rawValue(tool) + u'|' + model;
}

Date AIUsageSummary::startOfPeriod(int days, Date now, const QTimeZone& zone)
{
    // When the floored milliseconds cannot be had as a qint64, or the calendar gives no valid date
    // or start, `now` comes back unchanged.
    const auto milliseconds = checkedInteger<qint64>(std::floor(now.secondsSince1970 * 1000));
    if (!milliseconds) return now;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*milliseconds, zone);
    if (!local.isValid()) return now;
    // With days 7 this goes back 6 days, so the period is today and the six days before; days of 0
    // gives tomorrow.
    const QDate day = local.date().addDays(1 - qint64(days));
    if (!day.isValid()) return now;
    // startOfDay gives the first moment of the day also where a clock change skips midnight.
    const QDateTime start = day.startOfDay(zone);
    if (!start.isValid()) return now;
    return Date::fromSecondsSince1970(double(start.toMSecsSinceEpoch()) / 1000);
}

QList<AIUsageRow> AIUsageSummary::rowsSince(Date since, std::optional<AITool> tool) const
{
    QList<AIUsageRow> kept;
    for (const AIUsageRow& row : rows) {
        if (row.day < since || (tool && row.tool != *tool)) continue;
        kept.append(row);
    }
    return kept;
}

AITokens AIUsageSummary::tokens(Date since, std::optional<AITool> tool) const
{
    AITokens sum;
    for (const AIUsageRow& row : rows) {
        if (row.day < since || (tool && row.tool != *tool)) continue;
        sum += row.tokens;
    }
    return sum;
}

double AIUsageSummary::cost(Date since, std::optional<AITool> tool) const
{
    double sum = 0;
    for (const AIUsageRow& row : rows) {
        if (row.day < since || (tool && row.tool != *tool)) continue;
        // Unpriced rows add nothing, so rows that are all unpriced sum to 0, as no rows do.
        if (row.cost) sum += *row.cost;
    }
    return sum;
}

namespace {

// The rows from `since` on, grouped by key in the order each key first appears.
template <class KeyOf>
QList<QList<const AIUsageRow*>> groups(const QList<AIUsageRow>& rows, Date since, KeyOf keyOf)
{
    QList<QList<const AIUsageRow*>> grouped;
    QHash<QString, qsizetype> indexByKey;
    for (const AIUsageRow& row : rows) {
        if (row.day < since) continue;
        const QString key = keyOf(row);
        auto found = indexByKey.constFind(key);
        if (found == indexByKey.constEnd()) {
            found = indexByKey.insert(key, grouped.size());
            grouped.append(QList<const AIUsageRow*>());
        }
        // The pointers refer into `rows`, so the groups hold only while that list lives unchanged.
        grouped[*found].append(&row);
    }
    return grouped;
}

} // namespace

QList<AIModelTotal> AIUsageSummary::byModel(Date since) const
{
    QList<AIModelTotal> totals;
    for (const auto& group : groups(rows, since, [](const AIUsageRow& row) { return rawValue(row.tool) + u'|' + row.model; })) {
        AIModelTotal total{group.first()->tool, group.first()->model, {}, std::nullopt};
        for (const AIUsageRow* row : group) {
            total.tokens += row->tokens;
            // The cost stays absent until the first priced row; unpriced rows after that add
            // nothing to it.
            if (row->cost) total.cost = total.cost.value_or(0) + *row->cost;
        }
        totals.append(total);
    }
    // An unpriced model sorts as if it cost −1: after every priced one.
    std::stable_sort(totals.begin(), totals.end(), [](const AIModelTotal& a, const AIModelTotal& b) {
        const double costA = a.cost.value_or(-1);
        const double costB = b.cost.value_or(-1);
        if (costA != costB) return costA > costB;
        // For example, costs 3.0, none and 0 sort as 3.0, 0, none.
        return a.tokens.total() > b.tokens.total();
    });
    return totals;
}

QList<AIProjectTotal> AIUsageSummary::byProject(Date since) const
{
    QList<AIProjectTotal> totals;
    // Keyed by name alone, so one project used from both tools gives a single total.
    for (const auto& group : groups(rows, since, [](const AIUsageRow& row) { return row.project; })) {
        AIProjectTotal total{group.first()->project, {}, 0};
        for (const AIUsageRow* row : group) {
            total.tokens += row->tokens;
            total.cost += row->cost.value_or(0);
        }
        totals.append(total);
    }
    std::stable_sort(totals.begin(), totals.end(), [](const AIProjectTotal& a, const AIProjectTotal& b) {
        if (a.cost != b.cost) return a.cost > b.cost;
        return a.tokens.total() > b.tokens.total();
    });
    return totals;
}

} // namespace orvalis

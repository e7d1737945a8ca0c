/*
 * Filters, ranks and words the app list for one metric. matches() decides which apps a search
 * keeps, listed() sorts the kept indexes by figure and then name and cuts them to a limit, and
 * barScale() with barFill() turn a figure into a fill relative to the first listed one.
 * processOrder() ranks one app's processes, while counts() and summary() word the totals of the
 * whole snapshot whatever the search. No function keeps state, so callers pass the snapshot on
 * every call.
 */
#include "app/UI/AppList/AppListing.h"

#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/MeterBar.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace orvalis::AppListing {

bool matches(const AppUsage& app, const QString& search)
{
    if (search.isEmpty()) return true;
    if (app.displayName().contains(search, Qt::CaseInsensitive) || app.name.contains(search, Qt::CaseInsensitive))
        return true;
    return std::any_of(app.processes.cbegin(), app.processes.cend(),
                       [&](const ProcessUsage& process) { return process.name.contains(search, Qt::CaseInsensitive); });
}

// Sums each app's figure with figures() first, then ranks exactly as the overload that takes
// figures.
QList<qsizetype> listed(const QList<AppUsage>& apps, Metric metric, const QString& search, std::optional<int> limit)
{
    return listed(apps, figures(apps, metric), search, limit);
}

QList<qsizetype> listed(const QList<AppUsage>& apps, const QList<double>& figures, const QString& search,
                        std::optional<int> limit)
{
    Q_ASSERT(figures.size() == apps.size());
    struct Entry {
        qsizetype index;
        double figure;
    };
    QList<Entry> entries;
    entries.reserve(apps.size());
    // Only indexes and figures are gathered, so the result points back into `apps` and the
    // comparator reads names from there.
    for (qsizetype i = 0; i < apps.size(); ++i)
        if (matches(apps[i], search)) entries.append({i, figures[i]});
    // Stable, so apps equal in figure and name keep the snapshot's order.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        // For apps [b 5, a 5, c 2] the order is a, b, c, so the returned indexes are [1, 0, 2].
        if (a.figure != b.figure) return a.figure > b.figure;
        return apps[a.index].name < apps[b.index].name;
    });
    // A negative limit counts as zero and gives an empty list; a limit of 3 over 10 matches keeps
    // the first three.
    if (limit && entries.size() > std::max(*limit, 0)) entries.resize(std::max(*limit, 0));
    QList<qsizetype> indexes;
    indexes.reserve(entries.size());
    for (const Entry& entry : entries) indexes.append(entry.index);
    return indexes;
}

double barScale(std::optional<double> firstFigure)
{
    const double scale = firstFigure.value_or(1);
    // A figure that is not a number would make every bar undefined; treat it like none.
    return scale >= 0.0001 ? scale : 0.0001;
}

std::optional<qreal> barFill(double figure, double scale)
{
    // figure / scale is the fraction of a full bar, so a figure of 2 at a scale of 8 is a quarter;
    // meterFillWidth turns that into a width for the 90 × 6 capsule.
    return meterFillWidth(figure / scale, barWidth, barHeight);
}

QList<qsizetype> processOrder(const AppUsage& app, Metric metric)
{
    QList<double> figures;
    figures.reserve(app.processes.size());
    // The figures are read once, so the comparator does not call value() on every comparison.
    for (const ProcessUsage& process : app.processes) figures.append(process.value(metric));
    QList<qsizetype> order(app.processes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return figures[a] > figures[b]; });
    return order;
}

QString portsText(const QList<int>& ports)
{
    QStringList parts;
    // {3000, 5173} becomes ":3000 :5173"; no ports give an empty string.
    for (const int port : ports) parts.append(u':' + QString::number(port));
    return parts.join(u' ');
}

Counts counts(const QList<AppUsage>& apps)
{
    Counts counts{qint64(apps.size()), 0};
    // The process total adds every app's process count into a 64-bit field.
    for (const AppUsage& app : apps) counts.processes += app.processes.size();
    return counts;
}

QString summary(const QList<AppUsage>& apps)
{
    return summary(counts(apps));
}

QString summary(Counts counts)
{
    // Each half picks its singular or plural form by its own count, as in "3 apps · 12 processes".
    return L10n::plural(counts.apps, "%lld app", "%lld apps") + QStringLiteral(" \u00b7 ")
           + L10n::plural(counts.processes, "%lld process", "%lld processes");
}

} // namespace orvalis::AppListing

/*
 * Marks painted chart widgets with a property and installs, once, an accessibility factory that
 * gives marked widgets the chart role; chartSummary turns a series into one line of latest, lowest
 * and highest values.
 */
#include "app/UI/Kit/ChartAccessibility.h"

#include "app/Core/Values/L10n.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace orvalis {
namespace {

const char* const chartProperty = "orvalisChart";

QAccessibleInterface* chartFactory(const QString& className, QObject* object)
{
    // Painted charts are plain widgets to the meta-object system: they are found by the mark.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()
        || !object->property(chartProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
}

} // namespace

void exposeAsChart(QWidget* chart)
{
    // A function-local static, so the factory is installed once, on the first chart, however many
    // charts are exposed.
    static const bool installed = [] {
        QAccessible::installFactory(chartFactory);
        return true;
    }();
    (void)installed;
    // The mark chartFactory looks for; for widgets without it, that factory returns nothing.
    chart->setProperty(chartProperty, true);
}

QString chartSummary(const QString& subject, const QList<HistoryPoint>& points,
                     const std::function<QString(double)>& format)
{
    // Unmeasured stretches (NaN) are gaps, not values to name.
    QList<HistoryPoint> measured;
    std::copy_if(points.cbegin(), points.cend(), std::back_inserter(measured),
                 [](const HistoryPoint& point) { return std::isfinite(point.value); });
    if (measured.isEmpty()) return {};
    // On equal values, minmax_element gives the first lowest and the last highest.
    const auto [lowest, highest] = std::minmax_element(
        measured.cbegin(), measured.cend(), [](const HistoryPoint& a, const HistoryPoint& b) { return a.value < b.value; });
    // The latest point is chosen by date, not by its place in the list.
    const auto latest = std::max_element(measured.cbegin(), measured.cend(),
                                         [](const HistoryPoint& a, const HistoryPoint& b) { return a.date < b.date; });
    return L10n::format("%@: now %@, lowest %@, highest %@", subject, format(latest->value), format(lowest->value),
                        format(highest->value));
}

} // namespace orvalis

/*
 * Turns the health report's insights, the process list and the current samples into the widget's
 * fixes, top apps and metric tiles. Each function works only on its arguments. tiles reads history
 * solely through the RecentPoints callback.
 */
#include "app/App/WidgetPublisher/WidgetContent.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <algorithm>

namespace orvalis::WidgetContent {

QString page(const std::optional<Insight::Action>& action)
{
    if (!action) return QStringLiteral("overview");
    switch (action->kind) {
    case Insight::Action::Kind::stopIdleServers: return QStringLiteral("devServers");
    case Insight::Action::Kind::freeUpSpace: return QStringLiteral("storage");
    case Insight::Action::Kind::showStartupItems: return QStringLiteral("startup");
    case Insight::Action::Kind::openBatterySettings: return QStringLiteral("energy");
    // Quitting an app goes to the overview, as does any kind the switch does not name.
    case Insight::Action::Kind::quitApp: break;
    }
    return QStringLiteral("overview");
}

QList<WidgetSnapshot::Fix> fixes(const QList<Insight>& insights)
{
    QList<WidgetSnapshot::Fix> result;
    // mid(0, maxFixes) gives fewer than three entries when the report has fewer insights, and an
    // empty list when it has none.
    for (const Insight& insight : insights.mid(0, maxFixes)) {
        // Only critical insights are flagged; any other severity gives false.
        result.append({insight.title, insight.detail, insight.severity == Insight::Severity::critical,
                       page(insight.action)});
    }
    return result;
}

QList<WidgetSnapshot::TopApp> topApps(QList<AppUsage> apps)
{
    apps.removeIf([](const AppUsage& app) { return app.isSystem(); });
    sortByMemory(apps);
    QList<WidgetSnapshot::TopApp> result;
    if (apps.isEmpty()) return result;
    // Clamped to at least 1, so a list whose largest app holds 0 bytes divides by 1, not 0. With
    // 800 MB and 200 MB the fractions are 1.0 and 0.25.
    const double largest = std::max(double(apps.constFirst().memory()), 1.0);
    for (const AppUsage& app : apps.mid(0, maxApps)) {
        const double memory = double(app.memory());
        result.append({app.name, app.bundlePath, Format::memory(memory), memory / largest});
    }
    return result;
}

QList<WidgetSnapshot::Tile> tiles(const SystemSnapshot& snapshot, const std::optional<VolumeInfo>& volume,
                                  const RecentPoints& recent)
{
    const MemoryStats& memory = snapshot.memory;
    return {
        {QStringLiteral("cpu"), Format::percent(snapshot.cpu.total),
         L10n::format("load %@", L10n::fixed(snapshot.cpu.load1, 1)), recent(Metric::cpu, tileMinutes), 100.0},
        {QStringLiteral("memory"), Format::memory(double(memory.used())),
         L10n::format("of %@", Format::memory(double(memory.total))), recent(Metric::memory, tileMinutes),
         double(memory.total)},
        {QStringLiteral("disk"), volume ? Format::bytes(double(volume->available)) : QStringLiteral("\u2013"),
         L10n::tr("free"), recent(Metric::disk, tileMinutes), std::nullopt},
        {QStringLiteral("network"), Format::rate(snapshot.network.inRate),
         QStringLiteral("\u2191 ") + Format::rate(snapshot.network.outRate), recent(Metric::network, tileMinutes),
         std::nullopt},
    };
}

} // namespace orvalis::WidgetContent

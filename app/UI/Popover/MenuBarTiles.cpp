#include "app/UI/Popover/MenuBarTiles.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Texts/PageTexts.h"

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

using PageTexts::notMeasured;
using PageTexts::wattageText;

MenuBarTile tileFor(SidebarItem item, QString title, QString symbol, QString value, QString detail,
                    std::optional<Metric> series)
{
    return MenuBarTile{std::move(title), std::move(symbol), colorName(item), std::move(value), std::move(detail),
                       series, item};
}

QString batteryState(const BatteryStats& battery)
{
    if (battery.minutesRemaining) {
        const qint64 minutes = *battery.minutesRemaining;
        return L10n::format("%lldh %lldm left", minutes / 60, minutes % 60);
    }
    if (battery.onAC) return L10n::tr("On power");
    // A health the reader could not make sense of shows a dash rather than an invented figure.
    if (const auto health = checkedInteger<qint64>(battery.health)) return L10n::format("health %lld%%", *health);
    return L10n::format("health %@", QStringLiteral("\u2013"));
}

MenuBarTile energyTile(const BatteryStats& battery)
{
    const QString watts = wattageText(battery);
    // A series of stand-in zeros is no trend; without a reading the tile draws none.
    const std::optional<Metric> series = battery.powerMeasured ? std::optional(Metric::energy) : std::nullopt;
    // Neither a battery nor a power reading: the tile says what is missing.
    if (!battery.present) {
        return tileFor(SidebarItem::energy, L10n::tr("Power"), QStringLiteral("bolt.fill"), watts,
                       battery.powerMeasured ? L10n::tr("whole computer") : L10n::tr("No battery"), series);
    }
    const QString symbol = battery.isCharging ? QStringLiteral("battery.100percent.bolt")
                                              : QStringLiteral("battery.75percent");
    // Without a power reading the state stands alone rather than beside a made-up 0 W.
    QString detail = batteryState(battery);
    if (battery.powerMeasured) detail += QStringLiteral(" \u00B7 ") + watts;
    return tileFor(SidebarItem::energy, L10n::tr("Battery"), symbol, QString::number(battery.percent) + u'%', detail,
                   series);
}

MenuBarTile gpuTile(const GPUStats& gpu)
{
    const bool measured = gpu.measured;
    // Without statistics the detail tells a device that reports nothing from no device at all.
    QString detail = gpu.found ? L10n::tr("not measured") : PageTexts::gpuName(gpu);
    if (measured) detail = Format::memory(double(gpu.memoryInUse));
    return tileFor(SidebarItem::gpu, QStringLiteral("GPU"), QStringLiteral("square.stack.3d.up.fill"),
                   measured ? Format::percent(gpu.utilization) : notMeasured(), detail,
                   measured ? std::optional(Metric::gpu) : std::nullopt);
}

// The fastest fan in whole rpm; readings that are no whole number in range do not count.
qint64 fastestFan(const std::optional<SensorsSnapshot>& sensors)
{
    qint64 fastest = 0;
    if (!sensors) return fastest;
    for (const FanReading& fan : sensors->fans) fastest = std::max(fastest, integerOr<qint64>(fan.rpm, 0));
    return fastest;
}

MenuBarTile temperatureTile(const std::optional<SensorsSnapshot>& sensors)
{
    QString value = QStringLiteral("\u2013");
    if (sensors && sensors->cpuCelsius) {
        if (const auto celsius = checkedInteger<qint64>(*sensors->cpuCelsius))
            value = QString::number(*celsius) + QStringLiteral("\u00B0");
    }
    // "fans off" only where fans are reported and stand still: no reading is no fan speed.
    const qint64 fan = fastestFan(sensors);
    const bool hasFans = sensors && !sensors->fans.isEmpty();
    const QString detail = fan > 0   ? L10n::format("fans %lld rpm", fan)
                           : hasFans ? L10n::tr("fans off")
                                     : L10n::tr("no fan reading");
    return tileFor(SidebarItem::sensors, L10n::tr("Temperature"), QStringLiteral("thermometer.medium"), value, detail,
                   std::nullopt);
}

} // namespace

std::optional<double> sparklineMaximum(Metric metric)
{
    if (metric == Metric::cpu || metric == Metric::gpu) return 100.0;
    return std::nullopt;
}

MenuBarTile aiTile(const AIUsageSummary& ai, Date now)
{
    const qint64 today = ai.tokens(AIUsageSummary::startOfPeriod(1, now)).total();
    QString detail = L10n::tr("tokens today");
    if (ai.codexLimits) {
        if (const auto limit = ai.codexLimits->tightest(now))
            detail = L10n::format("Codex %@ %@", Format::percent(limit->usedPercent), limit->name().toLower());
    }
    return tileFor(SidebarItem::aiUsage, QStringLiteral("AI"), QStringLiteral("brain.head.profile"),
                   Format::tokens(today), detail, std::nullopt);
}

QList<MenuBarTile> menuBarTiles(const SystemSnapshot& snapshot, const std::optional<SensorsSnapshot>& sensors,
                                const AIUsageSummary& ai, Date now)
{
    const QString diskDetail = snapshot.disk.volumes.isEmpty()
                                   ? QStringLiteral(" ") // keeps the tile's height
                                   : L10n::format("%@ free", Format::bytes(double(snapshot.disk.volumes.first().available)));
    return {
        tileFor(SidebarItem::cpu, QStringLiteral("CPU"), QStringLiteral("cpu.fill"), Format::percent(snapshot.cpu.total),
                L10n::format("load %@", L10n::fixed(snapshot.cpu.load1, 1)), Metric::cpu),
        tileFor(SidebarItem::memory, L10n::tr("Memory"), QStringLiteral("memorychip.fill"),
                Format::memory(double(snapshot.memory.used())), title(snapshot.memory.pressure), Metric::memory),
        tileFor(SidebarItem::disk, L10n::tr("Disk"), QStringLiteral("internaldrive.fill"),
                Format::rate(snapshot.disk.readRate + snapshot.disk.writeRate), diskDetail, Metric::disk),
        tileFor(SidebarItem::network, L10n::tr("Network"), QStringLiteral("network"), Format::rate(snapshot.network.inRate),
                QStringLiteral("\u2191 ") + Format::rate(snapshot.network.outRate), Metric::network),
        gpuTile(snapshot.gpu),
        energyTile(snapshot.battery),
        temperatureTile(sensors),
        aiTile(ai, now),
    };
}

} // namespace orvalis

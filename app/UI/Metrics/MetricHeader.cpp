/*
 * Builds the MetricHeader value for one metric page from a system snapshot, the running totals,
 * the optional sensor readings and the peripheral batteries. make switches on the metric and fills
 * the tiles from one helper per metric. For CPU, memory and disk it also sets a card kind, a card
 * title and that card's rows; energy gets a devices card only when there are peripherals, and
 * network and GPU get tiles alone. Every text comes out already translated and formatted, so the
 * view paints the result unchanged. For CPU, memory, disk and network, topAppOf ranks the
 * snapshot's apps and reuses figures already worked out when the caller passes them.
 */
#include "app/UI/Metrics/MetricHeader.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Texts/PageTexts.h"

#include <cmath>

namespace orvalis {
namespace {

using Style::NamedColor;
using Tile = MetricHeader::Tile;

// Stands in for any figure that is absent or not finite, across every tile builder below.
const QString dash = QStringLiteral("\u2013");

// The whole-number part followed by "°"; a dash for a reading that is not a number.
QString degrees(double celsius)
{
    // trunc cuts toward zero: 37.9 gives "37°" and -0.5 gives "0°"; a NaN or infinite reading
    // leaves whole empty, so the dash is shown.
    const auto whole = checkedInteger<qint64>(std::trunc(celsius));
    return whole ? QString::number(*whole) + u'\u00b0' : dash;
}

quint64 sum(quint64 a, quint64 b)
{
    // Used for the Free tile, where cached and free memory are added as unsigned 64-bit counts
    // through saturatingAdd.
    return saturatingAdd(uint64_t(a), uint64_t(b));
}

// Both counts are 0 where the system does not tell the kinds of its cores apart.
bool knowsCoreKinds(const CPUStats& cpu)
{
    return cpu.performanceCores > 0 || cpu.efficiencyCores > 0;
}

QString coreCountText(const CPUStats& cpu)
{
    // The count shown is the number of per-core readings, not performanceCores plus
    // efficiencyCores.
    const auto cores = qint64(cpu.perCore.size());
    // With 8 readings and no core kinds this gives "8 cores"; with 10 readings and 4 performance
    // and 6 efficiency cores, the next line gives "10 cores · 4P 6E".
    if (!knowsCoreKinds(cpu)) return L10n::plural(cores, "%lld core", "%lld cores");
    return L10n::format("%lld cores \u00b7 %lldP %lldE", cores, qint64(cpu.performanceCores), qint64(cpu.efficiencyCores));
}

QList<Tile> cpuTiles(const SystemSnapshot& s, const Totals& totals)
{
    const CPUStats& cpu = s.cpu;
    // Four tiles in a fixed order, and only the first is tinted; the average falls back to the
    // dash when cpuToday is absent, and the load figure falls back to it when load1 is NaN or
    // infinite.
    return {
        {L10n::tr("Now"), Format::percent(cpu.total), L10n::format("Average today %@", totals.cpuToday ? Format::percent(*totals.cpuToday) : dash),
         NamedColor::blue},
        {L10n::tr("Your apps"), Format::percent(cpu.user), std::nullopt, std::nullopt},
        {L10n::tr("System"), Format::percent(cpu.system), std::nullopt, std::nullopt},
        {L10n::tr("Load"), std::isfinite(cpu.load1) ? L10n::fixed(cpu.load1, 2) : dash, coreCountText(cpu),
         std::nullopt},
    };
}

QList<Tile> memoryTiles(const SystemSnapshot& s)
{
    const MemoryStats& memory = s.memory;
    // Purple for any pressure other than warning or critical; warning turns it orange and critical
    // turns it red.
    NamedColor pressure = NamedColor::purple;
    if (memory.pressure == MemoryStats::Pressure::warning) pressure = NamedColor::orange;
    if (memory.pressure == MemoryStats::Pressure::critical) pressure = NamedColor::red;
    // The total goes into the first tile's label and used() into its value. The Free tile counts
    // cached memory as free, and its detail says how much of that figure is cached.
    return {
        {L10n::format("In use of %@", Format::memory(double(memory.total))), Format::memory(double(memory.used())),
         title(memory.pressure), pressure},
        {L10n::tr("Free"), Format::memory(double(sum(memory.cached, memory.free))),
         L10n::format("incl. %@ cached", Format::memory(double(memory.cached))), std::nullopt},
        {L10n::tr("Swap"), Format::memory(double(memory.swapUsed)), std::nullopt, std::nullopt},
    };
}

QList<Tile> diskTiles(const SystemSnapshot& s, const Totals& totals)
{
    // Only the daily write total is optional; the two live rates are always formatted.
    return {
        {L10n::tr("Reading"), Format::rate(s.disk.readRate), std::nullopt, NamedColor::orange},
        {L10n::tr("Writing"), Format::rate(s.disk.writeRate), std::nullopt, NamedColor::orange},
        {L10n::tr("Written today"), totals.diskWrittenToday ? Format::bytes(*totals.diskWrittenToday) : dash, std::nullopt, std::nullopt},
    };
}

QList<Tile> networkTiles(const SystemSnapshot& s, const Totals& totals)
{
    // The three network totals are formatted as given, with no dash fallback, and the last tile
    // carries the interface name as its detail.
    return {
        {L10n::tr("Downloading"), Format::rate(s.network.inRate), std::nullopt, NamedColor::teal},
        {L10n::tr("Uploading"), Format::rate(s.network.outRate), std::nullopt, NamedColor::teal},
        {L10n::tr("Today"), Format::bytes(totals.networkToday),
         L10n::format("Last 7 days %@", Format::bytes(totals.network7Days)), std::nullopt},
        {L10n::tr("Last 30 days"), Format::bytes(totals.network30Days), s.network.interface, std::nullopt},
    };
}

QList<Tile> gpuTiles(const SystemSnapshot& s, const std::optional<SensorsSnapshot>& sensors)
{
    // Without an accelerator that reports, the zeros were never measured.
    const bool measured = s.gpu.measured;
    // When nothing is measured, both tiles show the not-measured text instead of formatting zeros
    // as if they were readings.
    QList<Tile> tiles{
        {PageTexts::gpuName(s.gpu), measured ? Format::percent(s.gpu.utilization) : PageTexts::notMeasured(), std::nullopt,
         NamedColor::pink},
        {L10n::tr("GPU memory"), measured ? Format::memory(double(s.gpu.memoryInUse)) : PageTexts::notMeasured(), std::nullopt,
         std::nullopt},
    };
    // The temperature tile is added only when there is a sensor snapshot and it has a GPU reading,
    // so this page has two or three tiles; the view adds or removes tile widgets to match.
    if (sensors && sensors->gpuCelsius)
        tiles.append({L10n::tr("Temperature"), degrees(*sensors->gpuCelsius), std::nullopt, std::nullopt});
    return tiles;
}

QList<Tile> energyTiles(const SystemSnapshot& s, const std::optional<SensorsSnapshot>& sensors)
{
    const BatteryStats& battery = s.battery;
    QList<Tile> tiles;
    if (battery.present) {
        QString state = L10n::tr("On battery");
        // On AC and charging gives "Charging", on AC and not charging gives "On power adapter",
        // and off AC stays "On battery" whatever isCharging says.
        if (battery.onAC) state = battery.isCharging ? L10n::tr("Charging") : L10n::tr("On power adapter");
        std::optional<QString> remaining;
        if (battery.minutesRemaining) {
            const qint64 minutes = *battery.minutesRemaining;
            // 135 minutes gives "2h 15m remaining"; without an estimate the tile has no detail
            // line.
            remaining = L10n::format("%lldh %lldm remaining", minutes / 60, minutes % 60);
        }
        // The threshold is strict: 19% is red and 20% is green.
        tiles.append({state, QString::number(battery.percent) + u'%', remaining,
                      battery.percent < 20 ? NamedColor::red : NamedColor::green});
        // Health under 80 is tinted orange; at 80 or above the tile keeps the ordinary text
        // colour.
        tiles.append({L10n::tr("Battery health"), Format::percent(battery.health),
                      L10n::plural(battery.cycles, "%lld cycle", "%lld cycles"),
                      battery.health < 80 ? std::optional(NamedColor::orange) : std::nullopt});
        if (const auto celsius = MetricHeader::batteryTemperature(battery, sensors))
            tiles.append({L10n::tr("Battery temperature"), degrees(*celsius), std::nullopt, std::nullopt});
    } else {
        // Without a battery a single placeholder tile stands in for the battery tiles; the power
        // draw tile below is added in both cases.
        tiles.append({L10n::tr("Battery"), L10n::tr("No battery"), std::nullopt, std::nullopt});
    }
    // The power draw is always the last tile and shows the dash when systemPower is not finite.
    const QString power = std::isfinite(battery.systemPower) ? PageTexts::wattageText(battery) : dash;
    tiles.append({L10n::tr("Power draw"), power, L10n::tr("whole computer"), std::nullopt});
    return tiles;
}

QList<MetricHeader::CoreBar> coreBars(const CPUStats& cpu)
{
    using Kind = MetricHeader::CoreKind;
    const bool known = knowsCoreKinds(cpu);
    QList<MetricHeader::CoreBar> bars;
    bars.reserve(cpu.perCore.size());
    for (qsizetype i = 0; i < cpu.perCore.size(); ++i) {
        // A missing or non-finite reading is drawn as an idle core.
        const double percent = std::isfinite(cpu.perCore[i]) ? cpu.perCore[i] : 0;
        // Cores are taken to be listed performance first: with 4 performance and 6 efficiency
        // cores, indices 0 to 3 are performance and 4 to 9 are efficiency.
        const Kind kind = !known ? Kind::unknown : i < cpu.performanceCores ? Kind::performance : Kind::efficiency;
        // The height scales the percentage onto the column with a 2-px floor: 50% gives 30, while
        // 1% (0.6) and 0% both give 2, so even an idle core stays visible.
        bars.append({percent, std::max(percent * MetricHeader::coreColumnHeight / 100, 2.0), kind});
    }
    return bars;
}

QList<MetricHeader::Segment> memorySegments(const MemoryStats& memory)
{
    // Each segment's label is the key with the formatted size put into it, and its value is the
    // raw byte count as a double.
    const auto segment = [](const char* key, quint64 value, NamedColor color, qreal opacity = 1) {
        return MetricHeader::Segment{L10n::format(key, Format::memory(double(value))), double(value), color, opacity};
    };
    // Four segments in this order; make sets segmentTotal to memory.total, which these four are
    // drawn against.
    return {
        segment("App %@", memory.app, NamedColor::purple),
        segment("Kernel %@", memory.wired, NamedColor::orange),
        segment("Compressed %@", memory.compressed, NamedColor::pink),
        segment("Cached %@", memory.cached, NamedColor::gray, Style::Opacity::cachedSegment),
    };
}

QList<MetricHeader::Volume> volumeRows(const DiskStats& disk)
{
    QList<MetricHeader::Volume> rows;
    for (const VolumeInfo& volume : disk.volumes) {
        const double total = double(volume.total);
        const double available = double(volume.available);
        // The used share: a total of 500 with 100 available gives 0.8, and a zero total gives 0.
        const double fraction = total > 0 ? (total - available) / total : 0;
        // Red below a tenth free: 40 of 500 is 0.08, so that volume is low; a volume with a zero
        // total is never low.
        const bool low = total > 0 && available / total < 0.1;
        rows.append({volume.name, L10n::format("%@ free of %@", Format::bytes(available), Format::bytes(total)), fraction,
                     low ? NamedColor::red : NamedColor::orange});
    }
    return rows;
}

QList<MetricHeader::Device> deviceRows(const QList<PeripheralBattery>& peripherals)
{
    QList<MetricHeader::Device> rows;
    // The bar fraction is percent / 100, and the tint turns red below 20%, as with the main
    // battery.
    for (const PeripheralBattery& device : peripherals)
        rows.append({MetricHeader::deviceSymbol(device.kind), device.name, device.percent / 100.0,
                     device.percent < 20 ? NamedColor::red : NamedColor::green, QString::number(device.percent) + u'%'});
    return rows;
}

} // namespace

MetricHeader::TopApp MetricHeader::topAppOf(Metric metric, const QList<AppUsage>& apps, const QList<double>* figures)
{
    // figures, when given, must run parallel to apps, with one entry per app at the same index.
    Q_ASSERT(!figures || figures->size() == apps.size());
    const AppUsage* top = nullptr;
    double best = 0;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const AppUsage& app = apps[i];
        // The system's own entry never counts as the top app, however large its figure.
        if (app.isSystem()) continue;
        const double figure = figures ? (*figures)[i] : app.value(metric);
        // Only a strictly greater figure replaces the app found first.
        if (!top || figure > best) {
            top = &app;
            best = figure;
        }
    }
    // No ranked app (an empty list, or only system entries) gives no bundle, an empty icon name
    // and em dashes for the name and figure.
    if (!top) return {std::nullopt, QString(), QStringLiteral("\u2014"), QStringLiteral("\u2014")};
    // The winner's name becomes iconName and displayName() the shown name; the figure is the best
    // value, formatted for the metric.
    return {top->bundlePath, top->name, top->displayName(), Format::value(best, metric)};
}

std::optional<double> MetricHeader::batteryTemperature(const BatteryStats& battery,
                                                       const std::optional<SensorsSnapshot>& sensors)
{
    // Only a reading above 0 counts; 0 or below falls through to the sensor list.
    if (battery.temperature > 0) return battery.temperature;
    if (!sensors) return std::nullopt;
    for (const TemperatureReading& reading : sensors->temperatures)
        if (reading.name.contains(QStringLiteral("battery"), Qt::CaseInsensitive)) return reading.celsius;
    return std::nullopt;
}

QString MetricHeader::deviceSymbol(PeripheralBattery::Kind kind)
{
    // "other", and any value outside the listed kinds, falls through to the generic battery symbol
    // below.
    switch (kind) {
    case PeripheralBattery::Kind::mouse: return QStringLiteral("computermouse");
    case PeripheralBattery::Kind::keyboard: return QStringLiteral("keyboard");
    case PeripheralBattery::Kind::trackpad: return QStringLiteral("rectangle.and.hand.point.up.left");
    case PeripheralBattery::Kind::headphones: return QStringLiteral("airpodspro");
    case PeripheralBattery::Kind::other: break;
    }
    return QStringLiteral("battery.75percent");
}

MetricHeader MetricHeader::make(Metric metric, const SystemSnapshot& snapshot, const Totals& totals,
                                const std::optional<SensorsSnapshot>& sensors,
                                const QList<PeripheralBattery>& peripherals, const QList<double>* appFigures)
{
    // The header starts with no card and empty lists; each case fills only what its page shows.
    MetricHeader header;
    switch (metric) {
    case Metric::cpu:
        header.tiles = cpuTiles(snapshot, totals);
        header.card = Card::cores;
        header.cardTitle = L10n::tr("Cores");
        header.cores = coreBars(snapshot.cpu);
        break;
    case Metric::memory:
        header.tiles = memoryTiles(snapshot);
        header.card = Card::memoryByType;
        header.cardTitle = L10n::tr("Memory by type");
        header.segments = memorySegments(snapshot.memory);
        header.segmentTotal = double(snapshot.memory.total);
        break;
    case Metric::disk:
        header.tiles = diskTiles(snapshot, totals);
        header.card = Card::volumes;
        header.cardTitle = L10n::tr("Volumes");
        header.volumes = volumeRows(snapshot.disk);
        break;
    // Network and GPU pages have tiles only, so card stays none.
    case Metric::network: header.tiles = networkTiles(snapshot, totals); break;
    case Metric::gpu: header.tiles = gpuTiles(snapshot, sensors); break;
    case Metric::energy:
        header.tiles = energyTiles(snapshot, sensors);
        // With no peripherals the energy header keeps card none, and the view then removes any
        // card it had.
        if (!peripherals.isEmpty()) {
            header.card = Card::devices;
            header.cardTitle = L10n::tr("Devices");
            header.devices = deviceRows(peripherals);
        }
        break;
    }
    // These are the same four metrics for which MetricHeaderView creates a top-app tile; GPU and
    // energy leave topApp empty.
    if (metric == Metric::cpu || metric == Metric::memory || metric == Metric::disk || metric == Metric::network)
        header.topApp = topAppOf(metric, snapshot.apps, appFigures);
    return header;
}

} // namespace orvalis

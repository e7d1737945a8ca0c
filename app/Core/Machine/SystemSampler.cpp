#include "app/Core/Machine/SystemSampler.h"

#include "Helper/Shared/Base/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvalis {

namespace {

// Page counts times page size, stopping at the type's limit on absurd counts.
quint64 pagesToBytes(uint64_t pages, uint64_t pageSize)
{
    uint64_t bytes = 0;
    return __builtin_mul_overflow(pages, pageSize, &bytes) ? std::numeric_limits<uint64_t>::max() : bytes;
}

// Whole numbers that must fit an int (counts, percentages); anything else reads as 0.
int intOrZero(std::optional<int64_t> value)
{
    return value && std::in_range<int>(*value) ? int(*value) : 0;
}

qint64 clampedInt64(uint64_t value)
{
    return qint64(std::min<uint64_t>(value, uint64_t(std::numeric_limits<qint64>::max())));
}

// The last component of a mount point: "/media/usb" → "usb", and "/" for the root.
QString lastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/') --end;
    if (end == 0) return path.isEmpty() ? path : QStringLiteral("/");
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    return path.mid(start, end - start);
}

} // namespace

SystemSampler::SystemSampler(MachineSources sources, const Clock& clock, MachineNames& names)
    : sources_(sources), clock_(clock), names_(names)
{
    const CoreCounts cores = sources_.cpu.coreCounts();
    performanceCores_ = cores.performance;
    efficiencyCores_ = cores.efficiency;
}

void SystemSampler::sampleInto(SystemSnapshot& snapshot)
{
    const Date now = clock_.now();
    const double elapsed = lastDate_ ? now.timeIntervalSince(*lastDate_) : 0;
    lastDate_ = now;
    snapshot.date = now;
    snapshot.cpu = cpu();
    snapshot.memory = memory();
    snapshot.disk = disk(elapsed);
    snapshot.network = network(elapsed);
    snapshot.gpu = gpu();
    snapshot.battery = battery();
}

CPUStats SystemSampler::cpu()
{
    CPUStats stats;
    stats.performanceCores = performanceCores_;
    stats.efficiencyCores = efficiencyCores_;
    stats.load1 = sources_.cpu.loadAverage().value_or(0);

    std::optional<QList<CpuTicks>> current = sources_.cpu.processorTicks();
    if (!current) return stats;

    if (previousTicks_.size() == current->size()) {
        uint64_t userSum = 0;
        uint64_t systemSum = 0;
        uint64_t totalSum = 0;
        stats.perCore.reserve(current->size());
        for (qsizetype i = 0; i < current->size(); ++i) {
            const CpuTicks& now = current->at(i);
            const CpuTicks& before = previousTicks_.at(i);
            // Unsigned 32-bit differences stay right across a counter wrap.
            const uint64_t user = uint32_t(now.user - before.user) + uint64_t(uint32_t(now.nice - before.nice));
            const uint64_t system = uint32_t(now.system - before.system);
            const uint64_t idle = uint32_t(now.idle - before.idle);
            const uint64_t total = user + system + idle;
            stats.perCore.append(total > 0 ? double(user + system) / double(total) * 100 : 0);
            userSum += user;
            systemSum += system;
            totalSum += total;
        }
        if (totalSum > 0) {
            stats.user = double(userSum) / double(totalSum) * 100;
            stats.system = double(systemSum) / double(totalSum) * 100;
            stats.total = stats.user + stats.system;
        }
    }
    // A changed processor count (always so on the first pass) leaves the zeros.
    previousTicks_ = std::move(*current);
    return stats;
}

MemoryStats SystemSampler::memory()
{
    MemoryStats stats;
    const MemoryFacts facts = sources_.memory.memoryFacts();
    stats.total = facts.installed.value_or(0);

    const std::optional<VmPageCounts>& pages = facts.pages;
    if (!pages) return stats;

    const uint64_t pageSize = pages->pageSize;
    stats.app = pages->internal > pages->purgeable ? pagesToBytes(pages->internal - pages->purgeable, pageSize) : 0;
    stats.wired = pagesToBytes(pages->wired, pageSize);
    stats.compressed = pagesToBytes(pages->compressor, pageSize);
    stats.cached = pagesToBytes(saturatingAdd(pages->external, pages->purgeable), pageSize);
    const uint64_t accounted =
        saturatingAdd(saturatingAdd(uint64_t(stats.app), uint64_t(stats.wired)),
                      saturatingAdd(uint64_t(stats.compressed), uint64_t(stats.cached)));
    stats.free = accounted > stats.total ? 0 : stats.total - accounted;

    stats.swapUsed = facts.swapUsed.value_or(0);
    switch (facts.pressureLevel.value_or(0)) {
    case MemoryPressureLevel::critical: stats.pressure = MemoryStats::Pressure::critical; break;
    case MemoryPressureLevel::warning: stats.pressure = MemoryStats::Pressure::warning; break;
    default: stats.pressure = MemoryStats::Pressure::normal; break;
    }
    return stats;
}

DiskStats SystemSampler::disk(double elapsed)
{
    QHash<quint64, ReadWrite> current;
    for (const RegistryEntry& driver : sources_.storage.blockStorageDrivers()) {
        const PropertyValue& statistics = driver.properties[StorageKeys::statistics];
        if (!statistics.dictionaryValue()) continue;
        current.insert(driver.id, {statistics[StorageKeys::bytesRead].uint64Value().value_or(0),
                                   statistics[StorageKeys::bytesWritten].uint64Value().value_or(0)});
    }

    DiskStats stats;
    if (elapsed > 0) {
        uint64_t readSum = 0;
        uint64_t writeSum = 0;
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const auto before = previousDisk_.constFind(it.key());
            if (before == previousDisk_.cend()) continue;
            readSum = saturatingAdd(readSum, counterDelta(it->read, before->read));
            writeSum = saturatingAdd(writeSum, counterDelta(it->write, before->write));
        }
        stats.readRate = double(readSum) / elapsed;
        stats.writeRate = double(writeSum) / elapsed;
    }
    previousDisk_ = std::move(current);

    const Date now = clock_.now();
    if (cachedVolumes_.isEmpty() || now.timeIntervalSince(volumesDate_) > volumeCacheSeconds) {
        cachedVolumes_ = volumes();
        volumesDate_ = now;
    }
    stats.volumes = cachedVolumes_;
    return stats;
}

QList<VolumeInfo> SystemSampler::volumes()
{
    QList<VolumeInfo> result;
    const std::optional<QList<MountedVolume>> mounted = sources_.storage.mountedVolumes();
    if (!mounted) return result;
    for (const MountedVolume& volume : *mounted) {
        if (volume.hidden || !volume.browsable) continue;
        if (!volume.totalCapacity || *volume.totalCapacity == 0) continue;
        result.append({volume.name.value_or(lastPathComponent(volume.path)), volume.path,
                       clampedInt64(*volume.totalCapacity), clampedInt64(volume.availableCapacity.value_or(0))});
    }
    return result;
}

NetworkStats SystemSampler::network(double elapsed)
{
    NetworkStats stats;
    QHash<QString, InOut> kept;
    uint64_t busiestBytes = 0;
    QString busiest;
    for (const InterfaceCounters& counters : sources_.network.interfaceCounters()) {
        if (!sources_.network.isCountedInterface(counters.name)) continue;
        kept.insert(counters.name, {counters.inBytes, counters.outBytes});
        stats.totalIn = saturatingAdd(uint64_t(stats.totalIn), counters.inBytes);
        stats.totalOut = saturatingAdd(uint64_t(stats.totalOut), counters.outBytes);
        // Strictly greater: of two equally busy interfaces the first listed is named.
        const uint64_t moved = saturatingAdd(counters.inBytes, counters.outBytes);
        if (moved > busiestBytes) {
            busiestBytes = moved;
            busiest = counters.name;
        }
        if (elapsed <= 0) continue;
        const auto before = previousNet_.constFind(counters.name);
        if (before == previousNet_.cend()) continue;
        stats.inRate += double(counterDelta(counters.inBytes, before->in)) / elapsed;
        stats.outRate += double(counterDelta(counters.outBytes, before->out)) / elapsed;
    }

    if (!busiest.isEmpty()) {
        const QString displayName = names_.interfaceNames().value(busiest);
        stats.interface = displayName.isEmpty() ? busiest : displayName + QStringLiteral(" \u00B7 ") + busiest;
    }
    previousNet_ = std::move(kept);
    return stats;
}

GPUStats SystemSampler::gpu()
{
    GPUStats stats;
    stats.name = names_.chipName();
    for (const PropertyValue& accelerator : sources_.accelerators.accelerators()) {
        const PropertyValue& performance = accelerator[AcceleratorKeys::performanceStatistics];
        if (!performance.dictionaryValue()) continue;
        stats.measured = true;
        const double utilization = performance[AcceleratorKeys::utilization].doubleValue().value_or(0);
        if (utilization > stats.utilization) stats.utilization = utilization;
        stats.memoryInUse =
            saturatingAdd(uint64_t(stats.memoryInUse), performance[AcceleratorKeys::memoryInUse].uint64Value().value_or(0));
    }
    return stats;
}

BatteryStats SystemSampler::battery()
{
    using namespace BatteryKeys;
    BatteryStats stats;
    const QList<PropertyValue> batteries = sources_.power.batteries();
    if (batteries.isEmpty()) {
        // A desktop: on external power, drawing what the adapter reports.
        stats.present = false;
        stats.onAC = true;
        const std::optional<double> adapter = adapterPower();
        stats.systemPower = adapter.value_or(0);
        stats.powerMeasured = adapter.has_value();
        return stats;
    }
    const PropertyValue& properties = batteries.first();
    const PropertyValue& data = properties[batteryData];

    stats.present = properties[batteryInstalled].boolValue().value_or(true);

    const double design =
        data[designCapacity].doubleValue().value_or(properties[designCapacity].doubleValue().value_or(0));
    std::optional<double> fullCharge = data[nominalChargeCapacity].doubleValue();
    if (!fullCharge) fullCharge = properties[nominalChargeCapacity].doubleValue();
    if (!fullCharge) fullCharge = properties[rawMaxCapacity].doubleValue();
    if (design > 0 && fullCharge) stats.health = std::min(*fullCharge / design * 100, 100.0);

    stats.cycles = intOrZero(properties[cycleCount].int64Value());
    stats.isCharging = properties[isCharging].boolValue().value_or(false);
    stats.onAC = properties[externalConnected].boolValue().value_or(true);
    stats.temperature = properties[temperature].doubleValue().value_or(0) / 100;

    // 65535 is the "no estimate yet" value; 0 means none either.
    const int64_t remaining = properties[timeRemaining].int64Value().value_or(65535);
    if (remaining >= 1 && remaining <= 65534 && !stats.onAC) stats.minutesRemaining = int(remaining);

    stats.percent = intOrZero(sources_.power.firstPowerSourceDescription()[currentCapacity].int64Value());

    const std::optional<double> millivolts = properties[voltage].doubleValue();
    const std::optional<int64_t> milliamperes = properties[instantAmperage].int64Value();
    const double batteryPower = std::abs(millivolts.value_or(0) / 1000 * double(milliamperes.value_or(0)) / 1000);
    stats.systemPower = batteryPower;
    stats.powerMeasured = millivolts && milliamperes;

    const PropertyValue& telemetry = properties[powerTelemetryData];
    if (telemetry.dictionaryValue()) {
        const std::optional<double> powerIn = telemetry[systemPowerIn].doubleValue();
        const std::optional<double> load = telemetry[systemLoad].doubleValue();
        // The adapter's input is the whole system's draw only while it is connected.
        if (powerIn && *powerIn > 0 && stats.onAC) {
            stats.systemPower = *powerIn / 1000;
            stats.powerMeasured = true;
        } else if (load && *load > 0) {
            stats.systemPower = *load / 1000;
            stats.powerMeasured = true;
        }
    }
    return stats;
}

std::optional<double> SystemSampler::adapterPower()
{
    return sources_.power.externalAdapterDetails()[BatteryKeys::watts].doubleValue();
}

} // namespace orvalis

/*
 * Turns raw machine counters from the platform sources into the statistics of one snapshot.
 * sampleInto reads the clock, works out the seconds since the previous pass and passes them to
 * disk and network, which divide counter differences by them. cpu keeps per-processor ticks in the
 * same way. Each step stores this pass's counters in a member as the next pass's baseline, so the
 * first pass gives zero rates. The volume list is enumerated again only when the cached list is
 * empty or older than volumeCacheSeconds.
 */
#include "app/Core/Machine/SystemSampler.h"

#include "Helper/Shared/Base/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace orvalis {

namespace {

// Whole numbers that must fit an int (counts, percentages); anything else reads as 0.
int intOrZero(std::optional<int64_t> value)
{
    // std::in_range rejects anything int cannot hold, so 3000000000 reads as 0 rather than as a
    // wrapped negative count.
    return value && std::in_range<int>(*value) ? int(*value) : 0;
}

qint64 clampedInt64(uint64_t value)
{
    // Unsigned capacities above the largest qint64 are clamped to it, so converting one can never
    // give a negative size.
    return qint64(std::min<uint64_t>(value, uint64_t(std::numeric_limits<qint64>::max())));
}

// The last component of a mount point: "/media/usb" → "usb", and "/" for the root.
QString lastPathComponent(const QString& path)
{
    // Trailing slashes are dropped before the search: for "/media/usb/", end becomes 10, the last
    // slash before it is at 6, and the result is mid(7, 3), "usb".
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == u'/') --end;
    // A path made only of slashes is the root, and an empty path comes back empty.
    if (end == 0) return path.isEmpty() ? path : QStringLiteral("/");
    const qsizetype start = path.lastIndexOf(u'/', end - 1) + 1;
    return path.mid(start, end - start);
}

} // namespace

SystemSampler::SystemSampler(MachineSources sources, const Clock& clock, MachineNames& names)
    : sources_(sources), clock_(clock), names_(names)
{
    // Core counts are read once, at construction, and each pass copies them into its CPU record.
    const CoreCounts cores = sources_.cpu.coreCounts();
    performanceCores_ = cores.performance;
    efficiencyCores_ = cores.efficiency;
}

void SystemSampler::sampleInto(SystemSnapshot& snapshot)
{
    const Date now = clock_.now();
    // No earlier pass means 0 seconds, which disk and network treat as having no rate yet.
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

    // Differences make sense only when processor i refers to the same core in both passes, so the
    // count has to match.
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
            // A core's busy share is (user + system) / total: 30 user, 10 system and 60 idle ticks
            // give 40. A core with no ticks shows 0.
            stats.perCore.append(total > 0 ? double(user + system) / double(total) * 100 : 0);
            userSum += user;
            systemSum += system;
            totalSum += total;
        }
        // The totals are weighted by ticks across all cores, not averaged from perCore.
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
    // With no total the memory record stays all zeros, and available, kernel and the other figures
    // are not read.
    if (!facts.total) return stats;

    stats.total = *facts.total;
    stats.app = facts.anonymous;
    stats.compressed = facts.compressed;
    // Wired takes whatever the machine uses beyond app and compressed memory, so the three add
    // up to total - available, the "used" figure every other memory tool on the system shows:
    // much of the kernel's own memory is not itemised at all. Without an available figure the
    // itemised kernel memory is all there is.
    const uint64_t appAndCompressed = saturatingAdd(facts.anonymous, facts.compressed);
    // Example: total 16 GiB, available 6, anonymous 7, compressed 1 gives wired = (16 − 6) − 8 = 2
    // GiB.
    stats.wired = facts.available ? counterDelta(counterDelta(*facts.total, *facts.available), appAndCompressed)
                                  : facts.kernel;
    stats.cached = facts.fileCache;
    const uint64_t accounted = saturatingAdd(saturatingAdd(appAndCompressed, uint64_t(stats.wired)), facts.fileCache);
    // Continuing the example with a 3 GiB file cache: accounted = 8 + 2 + 3 = 13, so free = 3 GiB.
    stats.free = counterDelta(*facts.total, accounted);

    stats.swapUsed = facts.swapUsed.value_or(0);
    // A missing pressure level is reported as normal.
    switch (facts.pressure.value_or(MemoryPressure::normal)) {
    case MemoryPressure::critical: stats.pressure = MemoryStats::Pressure::critical; break;
    case MemoryPressure::warning: stats.pressure = MemoryStats::Pressure::warning; break;
    case MemoryPressure::normal: stats.pressure = MemoryStats::Pressure::normal; break;
    }
    return stats;
}

DiskStats SystemSampler::disk(double elapsed)
{
    QHash<quint64, ReadWrite> current;
    // Keyed by disk id. QHash::insert replaces, so when an id is listed twice, its later counters
    // win.
    for (const DiskCounters& counters : sources_.storage.diskCounters())
        current.insert(counters.id, {counters.bytesRead, counters.bytesWritten});

    DiskStats stats;
    if (elapsed > 0) {
        uint64_t readSum = 0;
        uint64_t writeSum = 0;
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            const auto before = previousDisk_.constFind(it.key());
            // A disk with no counters from the previous pass adds nothing this time, and a disk
            // that is gone is simply not visited.
            if (before == previousDisk_.cend()) continue;
            readSum = saturatingAdd(readSum, counterDelta(it->read, before->read));
            writeSum = saturatingAdd(writeSum, counterDelta(it->write, before->write));
        }
        // Bytes per second: 5,000,000 bytes read over 2 seconds gives 2,500,000.
        stats.readRate = double(readSum) / elapsed;
        stats.writeRate = double(writeSum) / elapsed;
    }
    // The baseline is replaced even when elapsed is 0, so the first pass sets up the second.
    previousDisk_ = std::move(current);

    const Date now = clock_.now();
    // When no volume qualifies, the cache stays empty and the volumes are enumerated again on
    // every pass.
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
        // Volumes that are hidden, not browsable, or of unknown or zero capacity are not listed.
        if (volume.hidden || !volume.browsable) continue;
        if (!volume.totalCapacity || *volume.totalCapacity == 0) continue;
        // A volume without a name is shown by the last component of its mount path.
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
        // An interface the source does not count adds nothing to the totals or the rates, and is
        // not kept as a baseline.
        if (!sources_.network.isCountedInterface(counters.name)) continue;
        kept.insert(counters.name, {counters.inBytes, counters.outBytes});
        // The totals are the summed cumulative counters, not rates.
        stats.totalIn = saturatingAdd(uint64_t(stats.totalIn), counters.inBytes);
        stats.totalOut = saturatingAdd(uint64_t(stats.totalOut), counters.outBytes);
        // Strictly greater: of two equally busy interfaces the first listed is named.
        const uint64_t moved = saturatingAdd(counters.inBytes, counters.outBytes);
        if (moved > busiestBytes) {
            busiestBytes = moved;
            busiest = counters.name;
        }
        // The busiest interface is picked even on the first pass; rates also need time since the
        // previous pass and a previous entry for this name.
        if (elapsed <= 0) continue;
        const auto before = previousNet_.constFind(counters.name);
        if (before == previousNet_.cend()) continue;
        stats.inRate += double(counterDelta(counters.inBytes, before->in)) / elapsed;
        stats.outRate += double(counterDelta(counters.outBytes, before->out)) / elapsed;
    }

    // busiest stays empty when no counted interface has moved any bytes.
    if (!busiest.isEmpty()) {
        const QString displayName = names_.interfaceNames().value(busiest);
        // With a display name the label reads, for example, "Ethernet · eth0"; otherwise it is the
        // bare interface name.
        stats.interface = displayName.isEmpty() ? busiest : displayName + QStringLiteral(" \u00B7 ") + busiest;
    }
    previousNet_ = std::move(kept);
    return stats;
}

GPUStats SystemSampler::gpu()
{
    GPUStats stats;
    const std::optional<QString> device = sources_.accelerators.deviceName();
    // found is set by a device name or by any accelerator entry, but measured only by an
    // accelerator entry.
    stats.found = device.has_value();
    if (device) stats.name = *device;
    for (const AcceleratorFacts& accelerator : sources_.accelerators.accelerators()) {
        stats.measured = true;
        stats.found = true;
        // Utilization is the highest among the accelerators, while memory in use is their sum.
        stats.utilization = std::max(stats.utilization, accelerator.utilization);
        stats.memoryInUse = saturatingAdd(uint64_t(stats.memoryInUse), accelerator.memoryInUse);
    }
    return stats;
}

BatteryStats SystemSampler::battery()
{
    BatteryStats stats;
    const QList<BatteryFacts> batteries = sources_.power.batteries();
    if (batteries.isEmpty()) {
        // A desktop: on external power, drawing what the adapter reports.
        stats.present = false;
        stats.onAC = true;
        const std::optional<double> adapter = adapterPower();
        stats.systemPower = adapter.value_or(0);
        stats.powerMeasured = adapter.has_value();
        return stats;
    }
    // Only the first battery listed is reported.
    const BatteryFacts& facts = batteries.first();
    // A missing present flag is taken as present.
    stats.present = facts.present.value_or(true);

    const int64_t design = facts.designCapacity.value_or(0);
    // Health is full-charge over design capacity, capped at 100: 4500 over 5000 gives 90, and 5200
    // over 5000 gives 100.
    if (design > 0 && facts.fullChargeCapacity)
        stats.health = std::min(double(*facts.fullChargeCapacity) / double(design) * 100, 100.0);

    stats.cycles = intOrZero(facts.cycleCount);
    stats.percent = intOrZero(facts.percent);
    stats.isCharging = facts.charging;
    // Unknown external power counts as AC, which also hides the time remaining.
    stats.onAC = facts.externalPower.value_or(true);
    stats.temperature = facts.celsius.value_or(0);

    // Estimates of no time at all or of more than 45 days are no estimate.
    const int64_t remaining = facts.minutesToEmpty.value_or(0);
    // A time remaining is shown only when running on battery.
    if (remaining >= 1 && remaining <= maximumMinutesToEmpty && !stats.onAC) stats.minutesRemaining = int(remaining);

    // abs keeps the power non-negative whatever the sign of the current: 12 V × −1.5 A gives 18 W.
    // The power counts as measured only when both volts and amperes are known.
    stats.systemPower = std::abs(facts.volts.value_or(0) * facts.amperes.value_or(0));
    stats.powerMeasured = facts.volts && facts.amperes;
    return stats;
}

std::optional<double> SystemSampler::adapterPower()
{
    // No adapter reading gives no value, which battery() reports as 0 W and not measured.
    return sources_.power.adapterWatts();
}

} // namespace orvalis

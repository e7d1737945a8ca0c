/*
 * Defines the derived figures, names and hashes of a system snapshot's parts: memory in use, the
 * memory-pressure names, per-process and per-app figures for each metric, and the snapshot's own
 * figure per metric. An app's figures are sums over its processes, with the CPU share divided by
 * cpuCores(). sortByMemory orders apps largest first, computing each app's total only once. Hashes
 * fold each field into the seed in declaration order, passing doubles through hashDouble and
 * following each list with its length.
 */
#include "app/Core/Values/SystemSnapshot.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/CpuCores.h"
#include "app/Core/Values/Hashing.h"
#include "app/Core/Values/L10n.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace orvalis {

quint64 MemoryStats::used() const
{
    // Used memory is the app, wired and compressed counts added through saturatingAdd in that
    // order.
    return saturatingAdd(saturatingAdd(uint64_t{app}, uint64_t{wired}), uint64_t{compressed});
}

QString rawValue(MemoryStats::Pressure pressure)
{
    switch (pressure) {
    // The raw names are capitalized, and title() passes them to tr() as keys, so renaming one
    // changes both the stored name and its translation key.
    case MemoryStats::Pressure::normal: return QStringLiteral("Normal");
    case MemoryStats::Pressure::warning: return QStringLiteral("Warning");
    case MemoryStats::Pressure::critical: return QStringLiteral("Critical");
    }
    return QString();
}

template <>
QList<MemoryStats::Pressure> allCases<MemoryStats::Pressure>()
{
    return {MemoryStats::Pressure::normal, MemoryStats::Pressure::warning,
            MemoryStats::Pressure::critical};
}

template <>
std::optional<MemoryStats::Pressure> fromRawValue<MemoryStats::Pressure>(QStringView raw)
{
    for (auto pressure : allCases<MemoryStats::Pressure>()) {
        if (raw == rawValue(pressure)) return pressure;
    }
    return std::nullopt;
}

QString title(MemoryStats::Pressure pressure)
{
    return L10n::tr(rawValue(pressure));
}

size_t qHash(MemoryStats::Pressure pressure, size_t seed) noexcept
{
    return ::qHash(static_cast<int>(pressure), seed);
}

size_t qHash(const VolumeInfo& volume, size_t seed) noexcept
{
    seed = ::qHash(volume.name, seed);
    seed = ::qHash(volume.url, seed);
    seed = ::qHash(volume.total, seed);
    return ::qHash(volume.available, seed);
}

double ProcessUsage::value(Metric metric) const
{
    switch (metric) {
    // Divided by cpuCores(): a cpu of 200 with cpuCores() at 4 gives 50.
    case Metric::cpu: return cpu / cpuCores();
    case Metric::memory: return double(memory);
    case Metric::disk: return diskRead + diskWrite;
    case Metric::network: return netIn + netOut;
    // Always 0 for a single process.
    case Metric::gpu: return 0;
    case Metric::energy: return power;
    }
    return 0;
}

size_t qHash(const ProcessUsage& process, size_t seed) noexcept
{
    seed = ::qHash(process.pid, seed);
    seed = ::qHash(process.name, seed);
    seed = ::qHash(process.path, seed);
    seed = hashDouble(process.cpu, seed);
    seed = ::qHash(process.memory, seed);
    seed = hashDouble(process.diskRead, seed);
    seed = hashDouble(process.diskWrite, seed);
    seed = hashDouble(process.netIn, seed);
    seed = hashDouble(process.netOut, seed);
    seed = hashDouble(process.power, seed);
    for (int port : process.ports) seed = ::qHash(port, seed);
    return ::qHash(process.ports.size(), seed);
}

quint64 AppUsage::memory() const
{
    quint64 sum = 0;
    // Adds every process's memory through saturatingAdd; an app with no processes gives 0.
    for (const ProcessUsage& process : processes) sum = saturatingAdd(uint64_t{sum}, uint64_t{process.memory});
    return sum;
}

QString AppUsage::displayName() const
{
    // Apps for which isSystem() holds show the localized word, whatever their own name.
    return isSystem() ? L10n::tr("System") : name;
}

namespace {

// One field, or two summed apart and added afterwards, over an app's processes: a loop per
// metric, so a large app's hundreds of processes are a plain run of additions.
template <double ProcessUsage::*Field>
double summed(const QList<ProcessUsage>& processes)
{
    double total = 0;
    // process.*Field reads the field named by the compile-time member pointer, so each
    // instantiation is its own loop with no branch inside.
    for (const ProcessUsage& process : processes) total += process.*Field;
    return total;
}

template <double ProcessUsage::*First, double ProcessUsage::*Second>
double summed(const QList<ProcessUsage>& processes)
{
    // Two running totals kept in one pass over the list, added only at the end.
    double first = 0;
    double second = 0;
    for (const ProcessUsage& process : processes) {
        first += process.*First;
        second += process.*Second;
    }
    return first + second;
}

} // namespace

double AppUsage::value(Metric metric) const
{
    // Sums of each field, added afterwards: reads plus writes, not per-process totals.
    switch (metric) {
    // The CPU of all processes summed, then divided by cpuCores() as for a single process.
    case Metric::cpu: return summed<&ProcessUsage::cpu>(processes) / cpuCores();
    case Metric::memory: return double(memory());
    case Metric::gpu: return 0;
    case Metric::disk: return summed<&ProcessUsage::diskRead, &ProcessUsage::diskWrite>(processes);
    case Metric::network: return summed<&ProcessUsage::netIn, &ProcessUsage::netOut>(processes);
    case Metric::energy: return summed<&ProcessUsage::power>(processes);
    }
    return 0;
}

size_t qHash(const AppUsage& app, size_t seed) noexcept
{
    seed = ::qHash(app.id, seed);
    seed = ::qHash(app.name, seed);
    // hashOptional leaves the seed unchanged when the value is absent, and hashes a present value
    // with the seed XOR a constant.
    seed = hashOptional(app.bundlePath, seed);
    seed = hashOptional(app.mainPID, seed);
    for (const ProcessUsage& process : app.processes) seed = qHash(process, seed);
    return ::qHash(app.processes.size(), seed);
}

QList<double> figures(const QList<AppUsage>& apps, Metric metric)
{
    // One figure per app, in the same order as apps.
    QList<double> values(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i) values[i] = apps[i].value(metric);
    return values;
}

bool precedesInMemoryOrder(const AppUsage& a, const AppUsage& b)
{
    // Larger memory comes first; equal totals compare false both ways.
    return a.memory() > b.memory();
}

void sortByMemory(QList<AppUsage>& apps)
{
    // Each app's memory is summed once, not once per comparison.
    QList<std::pair<quint64, qsizetype>> keys;
    keys.reserve(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i) keys.append({apps[i].memory(), i});
    // Stable, so apps with equal memory keep their input order: memories 5, 9, 5 at indexes 0, 1,
    // 2 sort to 9 (1), 5 (0), 5 (2).
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<AppUsage> sorted;
    sorted.reserve(apps.size());
    // Each index appears once, so each app is moved out exactly once before the list is replaced.
    for (const auto& key : keys) sorted.append(std::move(apps[key.second]));
    apps = std::move(sorted);
}

SystemSnapshot SystemSnapshot::empty(Date date)
{
    SystemSnapshot snapshot;
    snapshot.date = date;
    return snapshot;
}

double SystemSnapshot::value(Metric metric) const
{
    switch (metric) {
    case Metric::cpu: return cpu.total;
    case Metric::memory: return double(memory.used());
    case Metric::disk: return disk.readRate + disk.writeRate;
    case Metric::network: return network.inRate + network.outRate;
    // A figure no source reported is not a 0: charts leave it out and history stores NULL.
    case Metric::gpu: return gpu.measured ? gpu.utilization : std::numeric_limits<double>::quiet_NaN();
    case Metric::energy:
        // Not a number when no power was measured, the same rule as for the GPU.
        return battery.powerMeasured ? battery.systemPower : std::numeric_limits<double>::quiet_NaN();
    }
    return 0;
}

} // namespace orvalis

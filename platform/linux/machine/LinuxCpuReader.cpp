#include "platform/linux/machine/LinuxCpuReader.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/kernelfiles/SysFiles.h"

#include <algorithm>

namespace orvalis {

LinuxCpuReader::LinuxCpuReader(QString root)
    : root_(std::move(root)), stat_(path("proc/stat"), 4 * 1024 * 1024, KeptFile::Records::one),
      loadavg_(path("proc/loadavg"), 4096, KeptFile::Records::one)
{
}

QString LinuxCpuReader::path(const char* relative) const
{
    return root_ + QLatin1Char('/') + QLatin1String(relative);
}

std::optional<QList<CpuTicks>> LinuxCpuReader::processorTicks()
{
    const std::optional<QByteArrayView> stat = stat_.read();
    if (!stat) return std::nullopt;
    QList<RawTicks> raw;
    bool malformed = false;
    SysFiles::forEachLine(*stat, [&](QByteArrayView line) {
        // "cpuN user nice system idle iowait irq softirq steal ..."; the summary line "cpu " is
        // skipped. Counters the kernel does not have (old kernels) count as 0.
        if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') return;
        const QList<QByteArrayView> parts = SysFiles::fields(line);
        uint64_t values[7] = {};
        for (qsizetype i = 1; i < parts.size() && i <= 7; ++i) {
            const std::optional<uint64_t> value = SysFiles::parseUnsigned(parts[i]);
            if (!value) malformed = true;
            values[i - 1] = value.value_or(0);
        }
        if (parts.size() < 5) malformed = true;
        const auto [user, nice, system, idle, iowait, irq, softirq] = values;
        raw.append({user, saturatingAdd(saturatingAdd(system, irq), softirq), saturatingAdd(idle, iowait), nice});
    });
    if (malformed || raw.isEmpty()) return std::nullopt;

    // iowait is an estimate the kernel may revise downwards, and a processor's counters can step
    // back when it comes back online. Cut to 32 bits, such a step would read as billions of
    // ticks, so a counter never goes below what was reported before.
    if (raw.size() == lastRaw_.size()) {
        for (qsizetype i = 0; i < raw.size(); ++i)
            for (size_t field = 0; field < raw[i].size(); ++field) raw[i][field] = std::max(raw[i][field], lastRaw_[i][field]);
    }
    lastRaw_ = raw;

    QList<CpuTicks> ticks;
    ticks.reserve(raw.size());
    for (const RawTicks& counters : raw)
        ticks.append({uint32_t(counters[0]), uint32_t(counters[1]), uint32_t(counters[2]), uint32_t(counters[3])});
    return ticks;
}

std::optional<double> LinuxCpuReader::loadAverage()
{
    const std::optional<QByteArrayView> text = loadavg_.read();
    if (!text) return std::nullopt;
    const qsizetype end = text->indexOf('\n');
    const QList<QByteArrayView> parts = SysFiles::fields(end < 0 ? *text : text->first(end));
    if (parts.isEmpty()) return std::nullopt;
    return SysFiles::parseDouble(parts.first());
}

CoreCounts LinuxCpuReader::coreCounts()
{
    // Hybrid processors register one PMU per core kind, each listing its processors.
    const std::optional<QByteArray> fast = SysFiles::readLine(path("sys/devices/cpu_core/cpus"));
    const std::optional<QByteArray> efficient = SysFiles::readLine(path("sys/devices/cpu_atom/cpus"));
    if (fast && efficient) {
        const std::optional<int> performance = SysFiles::countCpuList(*fast);
        const std::optional<int> efficiency = SysFiles::countCpuList(*efficient);
        if (performance && efficiency) return {*performance, *efficiency};
    }

    // Elsewhere (big.LITTLE) the scheduler's capacities tell the kinds apart.
    const QString cpuDirectory = path("sys/devices/system/cpu");
    QList<uint64_t> capacities;
    for (const QString& name : SysFiles::entries(cpuDirectory)) {
        if (!name.startsWith(QLatin1String("cpu")) || name.size() < 4 || !name.at(3).isDigit()) continue;
        bool numeric = false;
        name.mid(3).toUInt(&numeric);
        if (!numeric) continue;
        if (const auto capacity = SysFiles::readUnsigned(cpuDirectory + QLatin1Char('/') + name + QLatin1String("/cpu_capacity")))
            capacities.append(*capacity);
    }
    if (capacities.isEmpty()) return {};
    const uint64_t largest = *std::max_element(capacities.cbegin(), capacities.cend());
    const int performance = int(std::count(capacities.cbegin(), capacities.cend(), largest));
    if (performance == capacities.size()) return {};
    return {performance, int(capacities.size()) - performance};
}

QString LinuxCpuReader::brandString()
{
    const std::optional<QByteArray> cpuinfo = SysFiles::read(path("proc/cpuinfo"));
    if (!cpuinfo) return {};
    QString brand;
    SysFiles::forEachLine(*cpuinfo, [&](QByteArrayView line) {
        if (!brand.isEmpty() || !line.startsWith("model name")) return;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) return;
        brand = QString::fromUtf8(line.sliced(colon + 1)).trimmed();
    });
    return brand;
}

} // namespace orvalis

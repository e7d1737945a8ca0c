#include "platform/linux/machine/LinuxMemoryReader.h"

#include "platform/Numeric.h"
#include "platform/linux/machine/SysFiles.h"

#include <initializer_list>

namespace orvalis {

namespace {

uint64_t sum(const QHash<QByteArray, uint64_t>& info, std::initializer_list<const char*> keys)
{
    uint64_t total = 0;
    for (const char* key : keys) total = saturatingAdd(total, info.value(key));
    return total;
}

constexpr uint64_t kib = 1024;

uint64_t kibToBytes(uint64_t value)
{
    return value > UINT64_MAX / kib ? UINT64_MAX : value * kib;
}

} // namespace

LinuxMemoryReader::LinuxMemoryReader(QString root) : root_(std::move(root)) {}

QHash<QByteArray, uint64_t> LinuxMemoryReader::meminfo() const
{
    QHash<QByteArray, uint64_t> fields;
    const std::optional<QByteArray> text = SysFiles::read(root_ + QLatin1String("/proc/meminfo"));
    if (!text) return fields;
    SysFiles::forEachLine(*text, [&](QByteArrayView line) {
        // "Active(anon):    123456 kB"
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return;
        const QList<QByteArrayView> parts = SysFiles::fields(line.sliced(colon + 1));
        if (parts.isEmpty()) return;
        if (const auto value = SysFiles::parseUnsigned(parts.first()))
            fields.insert(line.first(colon).toByteArray(), *value);
    });
    return fields;
}

uint64_t LinuxMemoryReader::zramKiB() const
{
    // mm_stat: orig_data_size compr_data_size mem_used_total ...; the third is what the
    // compressed store occupies in RAM, in bytes.
    const QString blockDirectory = root_ + QLatin1String("/sys/block");
    uint64_t bytes = 0;
    for (const QString& name : SysFiles::entries(blockDirectory)) {
        if (!name.startsWith(QLatin1String("zram"))) continue;
        const std::optional<QByteArray> line =
            SysFiles::readLine(blockDirectory + QLatin1Char('/') + name + QLatin1String("/mm_stat"));
        if (!line) continue;
        const QList<QByteArrayView> parts = SysFiles::fields(*line);
        if (parts.size() < 3) continue;
        bytes = saturatingAdd(bytes, SysFiles::parseUnsigned(parts[2]).value_or(0));
    }
    return bytes / kib;
}

std::optional<uint64_t> LinuxMemoryReader::installedMemory()
{
    const QHash<QByteArray, uint64_t> info = meminfo();
    const auto total = info.constFind("MemTotal");
    if (total == info.cend()) return std::nullopt;
    return kibToBytes(*total);
}

std::optional<VmPageCounts> LinuxMemoryReader::pageCounts()
{
    const QHash<QByteArray, uint64_t> info = meminfo();
    if (!info.contains("MemTotal")) return std::nullopt;
    VmPageCounts pages;
    pages.internal = sum(info, {"Active(anon)", "Inactive(anon)"});
    pages.purgeable = 0;
    pages.wired = sum(info, {"Unevictable", "SUnreclaim", "KernelStack", "PageTables"});
    pages.compressor = saturatingAdd(info.value("Zswap"), zramKiB());
    pages.external = sum(info, {"Active(file)", "Inactive(file)", "SReclaimable"});
    pages.pageSize = kib;
    return pages;
}

std::optional<uint64_t> LinuxMemoryReader::swapUsed()
{
    const QHash<QByteArray, uint64_t> info = meminfo();
    if (!info.contains("SwapTotal") || !info.contains("SwapFree")) return std::nullopt;
    return kibToBytes(counterDelta(info.value("SwapTotal"), info.value("SwapFree")));
}

std::optional<int> LinuxMemoryReader::pressureLevel()
{
    if (const auto psi = SysFiles::read(root_ + QLatin1String("/proc/pressure/memory"))) {
        // "some avg10=0.00 avg60=0.00 avg300=0.00 total=0" and the same for "full".
        double some = 0;
        double full = 0;
        bool found = false;
        SysFiles::forEachLine(*psi, [&](QByteArrayView line) {
            const QList<QByteArrayView> parts = SysFiles::fields(line);
            if (parts.size() < 2 || !parts[1].startsWith("avg10=")) return;
            const auto value = SysFiles::parseDouble(parts[1].sliced(6));
            if (!value) return;
            found = true;
            if (parts[0] == "some") some = *value;
            if (parts[0] == "full") full = *value;
        });
        if (found) {
            if (full >= 10) return MemoryPressureLevel::critical;
            if (some >= 10) return MemoryPressureLevel::warning;
            return MemoryPressureLevel::normal;
        }
    }

    const QHash<QByteArray, uint64_t> info = meminfo();
    const uint64_t total = info.value("MemTotal");
    if (total == 0 || !info.contains("MemAvailable")) return std::nullopt;
    const double available = double(info.value("MemAvailable")) / double(total);
    if (available < 0.05) return MemoryPressureLevel::critical;
    if (available < 0.10) return MemoryPressureLevel::warning;
    return MemoryPressureLevel::normal;
}

} // namespace orvalis

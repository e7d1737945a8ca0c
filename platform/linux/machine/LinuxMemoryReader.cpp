/*
 * Turns the kernel's memory files into MemoryFacts. readMeminfo picks the fourteen wanted meminfo
 * lines into an array indexed by Field. sum and kibToBytes turn groups of them into saturated byte
 * counts, and zramBytes adds what zram devices occupy in RAM. Pressure comes from the memory PSI
 * file when it has a readable avg10, otherwise from the share of MemTotal still available.
 * memoryFacts reads both kept files again on every call.
 */
#include "platform/linux/machine/LinuxMemoryReader.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/kernelfiles/SysFiles.h"

#include <array>
#include <initializer_list>

namespace orvalis {

namespace {

// The meminfo lines the facts are made of, in KiB.
enum Field { memTotal, memAvailable, activeAnon, inactiveAnon, activeFile, inactiveFile, unevictable,
             sUnreclaim, kernelStack, pageTables, sReclaimable, zswap, swapTotal, swapFree, fieldCount };
// Indexed by Field, so the names must stay in the enum's order; a mismatch files a line's value
// under the wrong fact.
constexpr const char* fieldNames[fieldCount] = {
    "MemTotal", "MemAvailable", "Active(anon)", "Inactive(anon)", "Active(file)", "Inactive(file)", "Unevictable",
    "SUnreclaim", "KernelStack", "PageTables", "SReclaimable", "Zswap", "SwapTotal", "SwapFree"};

using Meminfo = std::array<std::optional<uint64_t>, fieldCount>;

constexpr uint64_t kib = 1024;

uint64_t kibToBytes(uint64_t value)
{
    // Saturates instead of wrapping: any KiB count above UINT64_MAX / 1024 becomes UINT64_MAX.
    return value > UINT64_MAX / kib ? UINT64_MAX : value * kib;
}

// The fields' sum in bytes.
uint64_t sum(const Meminfo& info, std::initializer_list<Field> fields)
{
    uint64_t total = 0;
    // Unset fields count as zero, and the total saturates in KiB before scaling. For example,
    // Active(anon) 100 plus Inactive(anon) 20 gives 120 KiB, which is 122880 bytes.
    for (Field field : fields) total = saturatingAdd(total, info[field].value_or(0));
    return kibToBytes(total);
}

// "Active(anon):    123456 kB" for the wanted names; the file has some fifty lines.
Meminfo readMeminfo(std::optional<QByteArrayView> text)
{
    Meminfo info;
    // Without the text every field stays unset, so memoryFacts reports no sizes at all.
    if (!text) return info;
    SysFiles::forEachLine(*text, [&](QByteArrayView line) {
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon or an empty name.
        if (colon <= 0) return;
        const QByteArrayView name = line.first(colon);
        for (int field = 0; field < fieldCount; ++field) {
            if (name != fieldNames[field]) continue;
            QByteArrayView value = line.sliced(colon + 1);
            // Drops the unit so only the number is parsed; a value parseUnsigned rejects stores an
            // empty optional.
            if (value.endsWith(" kB")) value.chop(3);
            info[field] = SysFiles::parseUnsigned(value);
            // A line names at most one field, so the scan stops at the match; a repeated name
            // overwrites the earlier value.
            return;
        }
    });
    return info;
}

std::optional<MemoryPressure> pressureFromPsi(QByteArrayView psi)
{
    // "some avg10=0.00 avg60=0.00 avg300=0.00 total=0" and the same for "full".
    std::optional<double> some;
    std::optional<double> full;
    SysFiles::forEachLine(psi, [&](QByteArrayView line) {
        const QList<QByteArrayView> parts = SysFiles::fields(line);
        // Only the second field counts, and it must be avg10; other lines are ignored.
        if (parts.size() < 2 || !parts[1].startsWith("avg10=")) return;
        if (parts[0] == "some") some = SysFiles::parseDouble(parts[1].sliced(6));
        if (parts[0] == "full") full = SysFiles::parseDouble(parts[1].sliced(6));
    });
    // With neither line parsed there is no answer here, which lets memoryFacts fall back to
    // MemAvailable.
    if (!some && !full) return std::nullopt;
    // Full stalls outrank partial ones. full 12.5 is critical whatever some says, and some 15 with
    // full 3 is a warning.
    if (full.value_or(0) >= 10) return MemoryPressure::critical;
    if (some.value_or(0) >= 10) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

std::optional<MemoryPressure> pressureFromAvailable(const Meminfo& info)
{
    // Needs both figures and a non-zero total, which also guards the division. For example, 1 GiB
    // available of 16 GiB is 6.25 %, a warning.
    if (!info[memTotal] || *info[memTotal] == 0 || !info[memAvailable]) return std::nullopt;
    const double available = double(*info[memAvailable]) / double(*info[memTotal]);
    if (available < 0.05) return MemoryPressure::critical;
    if (available < 0.10) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

} // namespace

LinuxMemoryReader::LinuxMemoryReader(QString root)
    : root_(std::move(root)), meminfo_(root_ + QLatin1String("/proc/meminfo"), 1024 * 1024, KeptFile::Records::one),
      pressure_(root_ + QLatin1String("/proc/pressure/memory"), 4096, KeptFile::Records::one),
      blockDevices_(root_ + QLatin1String("/sys/block"), {QStringLiteral("mm_stat")})
{
}

uint64_t LinuxMemoryReader::zramBytes()
{
    // mm_stat: orig_data_size compr_data_size mem_used_total ...; the third is what the
    // compressed store occupies in RAM, in bytes.
    uint64_t bytes = 0;
    // Only block devices named zram* are read, and the third mm_stat field of each is summed with
    // saturation.
    blockDevices_.forEach([](std::string_view name) { return name.starts_with("zram"); },
                          [&](KeptEntryFiles::Files files) {
                              const std::optional<QByteArrayView> text = files[0]->read();
                              if (!text) return;
                              const qsizetype end = text->indexOf('\n');
                              // Only the first line of mm_stat is split.
                              const QList<QByteArrayView> parts = SysFiles::fields(end < 0 ? *text : text->first(end));
                              // A short or unreadable line adds nothing instead of failing the
                              // whole sum.
                              if (parts.size() < 3) return;
                              bytes = saturatingAdd(bytes, SysFiles::parseUnsigned(parts[2]).value_or(0));
                          });
    return bytes;
}

MemoryFacts LinuxMemoryReader::memoryFacts()
{
    MemoryFacts facts;
    const Meminfo info = readMeminfo(meminfo_.read());
    // Sizes are filled only when MemTotal is known; swap is judged separately below.
    if (info[memTotal]) {
        facts.total = kibToBytes(*info[memTotal]);
        if (info[memAvailable]) facts.available = kibToBytes(*info[memAvailable]);
        facts.anonymous = sum(info, {activeAnon, inactiveAnon});
        facts.fileCache = sum(info, {activeFile, inactiveFile, sReclaimable});
        facts.kernel = sum(info, {unevictable, sUnreclaim, kernelStack, pageTables});
        // Zswap arrives in KiB and zram in bytes, so only the first is scaled before they are
        // added.
        facts.compressed = saturatingAdd(sum(info, {zswap}), zramBytes());
    }
    // Swap needs both lines; counterDelta derives the used figure from SwapTotal and SwapFree,
    // which is then scaled to bytes.
    if (info[swapTotal] && info[swapFree]) facts.swapUsed = kibToBytes(counterDelta(*info[swapTotal], *info[swapFree]));

    const std::optional<QByteArrayView> psi = pressure_.read();
    facts.pressure = psi ? pressureFromPsi(*psi) : std::nullopt;
    // An unreadable PSI file, or one with no avg10 values, falls back to the MemAvailable share.
    if (!facts.pressure) facts.pressure = pressureFromAvailable(info);
    return facts;
}

} // namespace orvalis

/*
 * Reports busy percentage and used memory for each GPU, plus one display name. Cards under
 * /sys/class/drm are read through KeptEntryFiles, whose three files per card are opened once and
 * read again on each pass. NVIDIA devices come from the management library, which is loaded only
 * when the machine root is "/" and the driver directory exists. The name is worked out once from
 * the lowest-numbered card's PCI ids, then from its driver link, and is cached.
 */
#include "platform/linux/machine/LinuxGpuReader.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/kernelfiles/SysFiles.h"

#include <QRegularExpression>

#include <algorithm>

#include <dlfcn.h>

namespace orvalis {

// The few entry points of the NVIDIA management library this reader needs, bound at run time
// so the app neither links nor requires the driver.
class LinuxGpuReader::Nvml {
public:
    Nvml()
    {
        // RTLD_LOCAL keeps the library's symbols out of the global namespace, and a missing
        // library leaves ready_ false so devices() returns nothing.
        library_ = ::dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library_) return;
        init_ = reinterpret_cast<InitFn>(::dlsym(library_, "nvmlInit_v2"));
        count_ = reinterpret_cast<CountFn>(::dlsym(library_, "nvmlDeviceGetCount_v2"));
        handle_ = reinterpret_cast<HandleFn>(::dlsym(library_, "nvmlDeviceGetHandleByIndex_v2"));
        utilization_ = reinterpret_cast<UtilizationFn>(::dlsym(library_, "nvmlDeviceGetUtilizationRates"));
        memory_ = reinterpret_cast<MemoryFn>(::dlsym(library_, "nvmlDeviceGetMemoryInfo"));
        shutdown_ = reinterpret_cast<ShutdownFn>(::dlsym(library_, "nvmlShutdown"));
        // All six entry points must resolve and init must succeed; otherwise shutdown is never
        // called, because init did not take.
        ready_ = init_ && count_ && handle_ && utilization_ && memory_ && shutdown_ && init_() == success;
    }
    ~Nvml()
    {
        if (ready_) shutdown_();
        // The library stays loaded: driver libraries do not all survive being unloaded.
    }

    QList<AcceleratorFacts> devices() const
    {
        QList<AcceleratorFacts> result;
        unsigned count = 0;
        if (!ready_ || count_(&count) != success) return result;
        // At most 64 devices are read, and a device whose handle cannot be had is skipped.
        for (unsigned i = 0; i < count && i < 64; ++i) {
            void* device = nullptr;
            if (handle_(i, &device) != success) continue;
            Utilization utilization{};
            Memory memory{};
            // A query that fails counts as 0 instead of dropping the device.
            const double busy = utilization_(device, &utilization) == success ? double(utilization.gpu) : 0;
            const uint64_t used = memory_(device, &memory) == success ? memory.used : 0;
            result.append({busy, used});
        }
        return result;
    }

private:
    static constexpr int success = 0;
    struct Utilization {
        unsigned gpu;
        unsigned memory;
    };
    struct Memory {
        unsigned long long total;
        unsigned long long free;
        unsigned long long used;
    };
    using InitFn = int (*)();
    using CountFn = int (*)(unsigned*);
    using HandleFn = int (*)(unsigned, void**);
    using UtilizationFn = int (*)(void*, Utilization*);
    using MemoryFn = int (*)(void*, Memory*);
    using ShutdownFn = int (*)();

    void* library_ = nullptr;
    InitFn init_ = nullptr;
    CountFn count_ = nullptr;
    HandleFn handle_ = nullptr;
    UtilizationFn utilization_ = nullptr;
    MemoryFn memory_ = nullptr;
    ShutdownFn shutdown_ = nullptr;
    bool ready_ = false;
};

LinuxGpuReader::LinuxGpuReader(QString root)
    : root_(std::move(root)),
      cards_(root_ + QLatin1String("/sys/class/drm"),
             {QStringLiteral("device/gpu_busy_percent"), QStringLiteral("device/mem_info_gtt_used"),
              QStringLiteral("device/mem_info_vram_used")})
{
    // A fixture root never loads the library; the check looks at the real /proc, not the one under
    // root_.
    if (root_ == u"/" && SysFiles::exists(QStringLiteral("/proc/driver/nvidia"))) nvml_ = std::make_unique<Nvml>();
}

LinuxGpuReader::~LinuxGpuReader() = default;

QList<AcceleratorFacts> LinuxGpuReader::amdgpuCards()
{
    QList<AcceleratorFacts> cards;
    const auto counter = [](const std::unique_ptr<KeptFile>& file) -> std::optional<uint64_t> {
        const std::optional<QByteArrayView> text = file->read();
        return text ? SysFiles::parseUnsigned(*text) : std::nullopt;
    };
    // "card0" is a device; "card0-DP-1" is one of its connectors.
    const auto isCard = [](std::string_view name) {
        // At least five characters are needed so a bare "card" is not taken as a device.
        return name.size() >= 5 && name.starts_with("card") && name.find('-') == std::string_view::npos;
    };
    // The lambdas index files in the order given to cards_: busy percent, GTT used, VRAM used.
    cards_.forEach(isCard, [&](KeptEntryFiles::Files files) {
        const std::optional<uint64_t> busy = counter(files[0]);
        // A card without a readable busy counter is left out entirely.
        if (!busy) return;
        // Missing memory counters count as 0, and the sum saturates instead of wrapping.
        const uint64_t memory = saturatingAdd(counter(files[1]).value_or(0), counter(files[2]).value_or(0));
        cards.append({double(*busy), memory});
    });
    return cards;
}

QList<AcceleratorFacts> LinuxGpuReader::accelerators()
{
    QList<AcceleratorFacts> result = amdgpuCards();
    if (nvml_) result += nvml_->devices();
    return result;
}

std::optional<QString> LinuxGpuReader::deviceName()
{
    // deviceName_ wraps an optional, so an absent name is cached too and the cards are never
    // listed again.
    if (!deviceName_) deviceName_ = readDeviceName();
    return *deviceName_;
}

std::optional<QString> LinuxGpuReader::readDeviceName() const
{
    const QString drm = root_ + QLatin1String("/sys/class/drm/");
    QStringList cards = SysFiles::entries(drm).filter(QRegularExpression(QStringLiteral("^card\\d+$")));
    if (cards.isEmpty()) return std::nullopt;
    // The regular expression lets only digits follow "card", so the sort is numeric, putting card2
    // before card10.
    std::sort(cards.begin(), cards.end(), [](const QString& a, const QString& b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    const QString device = drm + cards.first() + QLatin1String("/device/");
    // "0x1002\n" -> "1002"
    const auto id = [&](const char* file) {
        const auto line = SysFiles::readLine(device + QLatin1String(file));
        // readLine has already trimmed, so "0x1002" becomes "1002"; the lowercasing matches ids
        // written in lowercase hex.
        return line ? QString::fromLatin1(line->trimmed()).remove(QLatin1String("0x")).toLower() : QString();
    };
    const QString vendor = id("vendor");
    const QString model = id("device");
    if (!vendor.isEmpty() && !model.isEmpty()) {
        for (const char* table : {"/usr/share/hwdata/pci.ids", "/usr/share/misc/pci.ids", "/usr/share/pci.ids"}) {
            const auto text = SysFiles::read(root_ + QLatin1String(table), 8 * 1024 * 1024);
            if (!text) continue;
            if (const auto name = pciDeviceName(*text, vendor.toLatin1(), model.toLatin1())) return name;
            // Only the first table that can be read is searched; a miss there goes straight to the
            // driver link.
            break;
        }
    }
    // The driver link's last component is the driver's name.
    if (const auto driver = SysFiles::linkTargetName(device + QLatin1String("driver"))) return *driver;
    return QStringLiteral("GPU");
}

// Walks the table once and keeps only the first match; later lines are skipped but still passed
// in. Ids are compared as exact bytes.
std::optional<QString> pciDeviceName(QByteArrayView table, QByteArrayView vendor, QByteArrayView device)
{
    // Vendors start a line with their id; their devices follow, one tab in; deeper lines are
    // subsystems. Names follow the id after two spaces.
    bool inVendor = false;
    std::optional<QString> found;
    SysFiles::forEachLine(table, [&](QByteArrayView line) {
        if (found || line.isEmpty() || line.startsWith('#')) return;
        if (line.front() != '\t') {
            // The id must be followed by a space and more text, so vendor "abcd" matches the line
            // "abcd  Name" but not "abcde  Other". Each new vendor line resets the flag.
            inVendor = line.startsWith(vendor) && line.size() > vendor.size() + 2 && line[vendor.size()] == ' ';
            return;
        }
        if (!inVendor || line.startsWith("\t\t")) return;
        const QByteArrayView rest = line.sliced(1);
        // The same rule applies to devices: "\t1234  Model X" with device "1234" gives "Model X"
        // after trimming the spaces.
        if (rest.startsWith(device) && rest.size() > device.size() + 2 && rest[device.size()] == ' ')
            found = QString::fromUtf8(rest.sliced(device.size()).trimmed());
    });
    return found;
}

} // namespace orvalis

#pragma once

#include "platform/PropertyValue.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>

namespace orvalis {

// The raw machine facts the machine sampler turns into a snapshot: counters, page counts and
// property dictionaries exactly as the operating system hands them out. Sources never report
// errors; a query that fails is an absent value or an empty list, and the sampler decides what
// that means. Sources are called from the sampler queue only, except brandString() and
// interfaceDisplayNames(), which MachineNames may call once from any thread and which keep no
// state of their own.

// Tick counters of one logical processor since boot. They are 32-bit and wrap around; the
// sampler takes differences modulo 2^32.
struct CpuTicks {
    uint32_t user = 0;
    uint32_t system = 0;
    uint32_t idle = 0;
    uint32_t nice = 0;
    bool operator==(const CpuTicks&) const = default;
};

// Logical processors of the fast and of the efficient kind; 0/0 on uniform machines.
struct CoreCounts {
    int performance = 0;
    int efficiency = 0;
    bool operator==(const CoreCounts&) const = default;
};

class CpuSource {
public:
    virtual ~CpuSource() = default;
    // One entry per logical processor, in the kernel's order; absent when unreadable.
    virtual std::optional<QList<CpuTicks>> processorTicks() = 0;
    // The one-minute load average; absent when unreadable.
    virtual std::optional<double> loadAverage() = 0;
    virtual CoreCounts coreCounts() = 0;
    // The processor's marketing name; empty when unknown.
    virtual QString brandString() = 0;
};

// Virtual-memory page counts, in pages of `pageSize` bytes.
struct VmPageCounts {
    uint64_t internal = 0;   // anonymous pages of processes
    uint64_t purgeable = 0;  // anonymous pages the kernel may drop
    uint64_t wired = 0;      // pages that can never be reclaimed or swapped
    uint64_t compressor = 0; // pages occupied by compressed memory
    uint64_t external = 0;   // file-backed pages
    uint64_t pageSize = 0;
    bool operator==(const VmPageCounts&) const = default;
};

// Memory pressure levels, numbered as the kernel's pressure notifications number them.
namespace MemoryPressureLevel {
inline constexpr int normal = 1;
inline constexpr int warning = 2;
inline constexpr int critical = 4;
} // namespace MemoryPressureLevel

// The memory facts of one moment, read together: on Linux they come from one file that is
// costly to produce.
struct MemoryFacts {
    std::optional<uint64_t> installed; // bytes
    std::optional<VmPageCounts> pages;
    std::optional<uint64_t> swapUsed; // bytes
    std::optional<int> pressureLevel; // one of MemoryPressureLevel
    bool operator==(const MemoryFacts&) const = default;
};

class MemorySource {
public:
    virtual ~MemorySource() = default;
    virtual MemoryFacts memoryFacts() = 0;
};

// A device of the system's registry: a stable id and its property dictionary.
struct RegistryEntry {
    uint64_t id = 0;
    PropertyValue properties;
    bool operator==(const RegistryEntry&) const = default;
};

// Keys of a block-storage driver's properties: "Statistics" holds the byte counters.
namespace StorageKeys {
inline constexpr char statistics[] = "Statistics";
inline constexpr char bytesRead[] = "Bytes (Read)";
inline constexpr char bytesWritten[] = "Bytes (Write)";
} // namespace StorageKeys

// A mounted file system. Values that could not be read are absent.
struct MountedVolume {
    std::optional<QString> name;
    QString path;
    std::optional<uint64_t> totalCapacity;
    std::optional<uint64_t> availableCapacity;
    bool browsable = true;
    bool hidden = false;
    bool operator==(const MountedVolume&) const = default;
};

class StorageSource {
public:
    virtual ~StorageSource() = default;
    // Whole-disk drivers with their cumulative byte counters.
    virtual QList<RegistryEntry> blockStorageDrivers() = 0;
    // Mounted volumes, the boot volume first; absent when the mount table is unreadable.
    virtual std::optional<QList<MountedVolume>> mountedVolumes() = 0;
};

// Cumulative byte counters of one network interface.
struct InterfaceCounters {
    QString name;
    uint64_t inBytes = 0;
    uint64_t outBytes = 0;
    bool operator==(const InterfaceCounters&) const = default;
};

class NetworkSource {
public:
    virtual ~NetworkSource() = default;
    // Every interface once, in the kernel's interface order.
    virtual QList<InterfaceCounters> interfaceCounters() = 0;
    // Whether an interface carries the machine's own traffic (wired, wireless, cellular), as
    // opposed to loopback, tunnels, bridges and virtual links.
    virtual bool isCountedInterface(QStringView name) const = 0;
    // (interface name, display name) pairs in listing order; a name may repeat.
    virtual QList<std::pair<QString, QString>> interfaceDisplayNames() = 0;
};

// Keys of an accelerator's properties.
namespace AcceleratorKeys {
inline constexpr char performanceStatistics[] = "PerformanceStatistics";
inline constexpr char utilization[] = "Device Utilization %";
inline constexpr char memoryInUse[] = "In use system memory";
} // namespace AcceleratorKeys

class AcceleratorSource {
public:
    virtual ~AcceleratorSource() = default;
    // The property dictionary of every graphics accelerator.
    virtual QList<PropertyValue> accelerators() = 0;
};

// Keys of the battery's, the power source's and the adapter's property dictionaries.
namespace BatteryKeys {
inline constexpr char batteryInstalled[] = "BatteryInstalled";
inline constexpr char batteryData[] = "BatteryData";
inline constexpr char designCapacity[] = "DesignCapacity";
inline constexpr char nominalChargeCapacity[] = "NominalChargeCapacity";
inline constexpr char rawMaxCapacity[] = "AppleRawMaxCapacity";
inline constexpr char cycleCount[] = "CycleCount";
inline constexpr char isCharging[] = "IsCharging";
inline constexpr char externalConnected[] = "ExternalConnected";
inline constexpr char temperature[] = "Temperature"; // hundredths of a degree Celsius
inline constexpr char timeRemaining[] = "TimeRemaining"; // minutes; 65535 when unknown
inline constexpr char voltage[] = "Voltage";             // millivolts
inline constexpr char instantAmperage[] = "InstantAmperage"; // milliamperes, negative discharging
inline constexpr char powerTelemetryData[] = "PowerTelemetryData";
inline constexpr char systemPowerIn[] = "SystemPowerIn"; // milliwatts
inline constexpr char systemLoad[] = "SystemLoad";       // milliwatts
inline constexpr char currentCapacity[] = "Current Capacity"; // power source, percent
inline constexpr char watts[] = "Watts";                      // adapter
} // namespace BatteryKeys

class PowerSource {
public:
    virtual ~PowerSource() = default;
    // The property dictionaries of the machine's own batteries (not peripherals').
    virtual QList<PropertyValue> batteries() = 0;
    // The description of the first listed power source; missing when there is none.
    virtual PropertyValue firstPowerSourceDescription() = 0;
    // The connected external adapter's details; missing when none is known.
    virtual PropertyValue externalAdapterDetails() = 0;
};

// Every source the machine sampler reads.
struct MachineSources {
    CpuSource& cpu;
    MemorySource& memory;
    StorageSource& storage;
    NetworkSource& network;
    AcceleratorSource& accelerators;
    PowerSource& power;
};

} // namespace orvalis

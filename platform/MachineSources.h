#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>

namespace orvalis {

// The raw machine facts the machine sampler turns into a snapshot: counters and amounts as the
// operating system hands them out. Sources never report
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

// How hard the machine works to find free memory.
enum class MemoryPressure { normal, warning, critical };

// The memory facts of one moment in bytes, read together: on Linux they come from one file
// that is costly to produce. The parts are what the kernel can tell apart; they need not add
// up to the total.
struct MemoryFacts {
    // Memory the kernel manages; absent when unreadable, and then nothing else is known.
    std::optional<uint64_t> total;
    // What programs could still get without swapping; absent on kernels that do not say.
    std::optional<uint64_t> available;
    uint64_t anonymous = 0;  // processes' own pages
    uint64_t fileCache = 0;  // file pages and the kernel caches it may reclaim
    uint64_t kernel = 0;     // itemised memory that is never reclaimed or swapped
    uint64_t compressed = 0; // what compressed memory in RAM occupies (zswap pool, zram devices)
    std::optional<uint64_t> swapUsed;
    std::optional<MemoryPressure> pressure;
    bool operator==(const MemoryFacts&) const = default;
};

class MemorySource {
public:
    virtual ~MemorySource() = default;
    virtual MemoryFacts memoryFacts() = 0;
};

// Cumulative byte counters of one whole disk since boot.
struct DiskCounters {
    uint64_t id = 0; // stable while the disk is attached
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
    bool operator==(const DiskCounters&) const = default;
};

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
    // The counters of every whole disk.
    virtual QList<DiskCounters> diskCounters() = 0;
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

// What one graphics accelerator reports.
struct AcceleratorFacts {
    double utilization = 0;    // percent busy
    uint64_t memoryInUse = 0;  // bytes
    bool operator==(const AcceleratorFacts&) const = default;
};

class AcceleratorSource {
public:
    virtual ~AcceleratorSource() = default;
    // Every graphics accelerator that reports its load.
    virtual QList<AcceleratorFacts> accelerators() = 0;
    // The name of the first graphics device, reported or not; absent when the machine has none.
    virtual std::optional<QString> deviceName() = 0;
};

// One of the machine's own batteries. What it does not report is absent.
struct BatteryFacts {
    std::optional<bool> present;
    // Charge the battery can hold new and now, both in mAh or both in mWh.
    std::optional<int64_t> designCapacity;
    std::optional<int64_t> fullChargeCapacity;
    std::optional<int64_t> cycleCount;
    std::optional<int64_t> percent; // charge level
    bool charging = false;
    // Whether the machine runs on external power.
    std::optional<bool> externalPower;
    std::optional<double> celsius;
    // The estimate of minutes left, while discharging.
    std::optional<int64_t> minutesToEmpty;
    std::optional<double> volts;
    std::optional<double> amperes; // negative while discharging
    bool operator==(const BatteryFacts&) const = default;
};

class PowerSource {
public:
    virtual ~PowerSource() = default;
    // The machine's own batteries (not peripherals'), the main one first.
    virtual QList<BatteryFacts> batteries() = 0;
    // What the connected external adapter is rated for, in watts; absent when none is known.
    virtual std::optional<double> adapterWatts() = 0;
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

/*
 * Scripted machine sources for tests. One object implements all six source interfaces, and
 * sources() hands out that same object for each of them. A test sets the public fields, and the
 * source calls return them. Most getters return the fields directly. The brand, interface display
 * name and volume getters also count their reads in atomics.
 */
#pragma once

#include "platform/MachineSources.h"

#include <QStringList>

#include <atomic>

namespace orvalis {

// Machine sources a test scripts: set the fields before each pass, and the next calls return
// them. Counts the reads of the once-per-process values so tests can check they stay once.
class FakeMachine final : public CpuSource,
                          public MemorySource,
                          public StorageSource,
                          public NetworkSource,
                          public AcceleratorSource,
                          public PowerSource {
public:
    std::optional<QList<CpuTicks>> ticks;
    std::optional<double> load;
    CoreCounts cores;
    QString brand;

    MemoryFacts memory;

    QList<DiskCounters> disks;
    std::optional<QList<MountedVolume>> volumes;

    QList<InterfaceCounters> interfaces;
    // A name counts when it starts with any of these prefixes: "en0" counts and "lo0" does not.
    QStringList countedPrefixes{"en", "eth", "wl", "ww"};
    QList<std::pair<QString, QString>> displayNames;

    QList<AcceleratorFacts> acceleratorFacts;
    std::optional<QString> graphicsDevice;

    QList<BatteryFacts> batteryFacts;
    std::optional<double> adapter;

    // These counters are atomic so a test that reads from several threads at once still gets exact
    // counts.
    std::atomic<int> brandReads{0};
    std::atomic<int> displayNameReads{0};
    std::atomic<int> volumeReads{0};

    // All six references point at this object, so the returned MachineSources must not outlive it.
    MachineSources sources() { return {*this, *this, *this, *this, *this, *this}; }

    std::optional<QList<CpuTicks>> processorTicks() override { return ticks; }
    std::optional<double> loadAverage() override { return load; }
    CoreCounts coreCounts() override { return cores; }
    QString brandString() override;

    MemoryFacts memoryFacts() override { return memory; }

    QList<DiskCounters> diskCounters() override { return disks; }
    std::optional<QList<MountedVolume>> mountedVolumes() override;

    QList<InterfaceCounters> interfaceCounters() override { return interfaces; }
    bool isCountedInterface(QStringView name) const override;
    QList<std::pair<QString, QString>> interfaceDisplayNames() override;

    QList<AcceleratorFacts> accelerators() override { return acceleratorFacts; }
    std::optional<QString> deviceName() override { return graphicsDevice; }

    QList<BatteryFacts> batteries() override { return batteryFacts; }
    std::optional<double> adapterWatts() override { return adapter; }
};

} // namespace orvalis

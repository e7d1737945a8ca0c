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

    std::optional<uint64_t> memorySize;
    std::optional<VmPageCounts> pages;
    std::optional<uint64_t> swap;
    std::optional<int> pressure;

    QList<RegistryEntry> blockDrivers;
    std::optional<QList<MountedVolume>> volumes;

    QList<InterfaceCounters> interfaces;
    QStringList countedPrefixes{"en", "eth", "wl", "ww"};
    QList<std::pair<QString, QString>> displayNames;

    QList<PropertyValue> acceleratorProperties;

    QList<PropertyValue> batteryProperties;
    PropertyValue powerSourceDescription;
    PropertyValue adapterDetails;

    std::atomic<int> brandReads{0};
    std::atomic<int> displayNameReads{0};
    std::atomic<int> volumeReads{0};

    MachineSources sources() { return {*this, *this, *this, *this, *this, *this}; }

    std::optional<QList<CpuTicks>> processorTicks() override { return ticks; }
    std::optional<double> loadAverage() override { return load; }
    CoreCounts coreCounts() override { return cores; }
    QString brandString() override;

    MemoryFacts memoryFacts() override { return {memorySize, pages, swap, pressure}; }

    QList<RegistryEntry> blockStorageDrivers() override { return blockDrivers; }
    std::optional<QList<MountedVolume>> mountedVolumes() override;

    QList<InterfaceCounters> interfaceCounters() override { return interfaces; }
    bool isCountedInterface(QStringView name) const override;
    QList<std::pair<QString, QString>> interfaceDisplayNames() override;

    QList<PropertyValue> accelerators() override { return acceleratorProperties; }

    QList<PropertyValue> batteries() override { return batteryProperties; }
    PropertyValue firstPowerSourceDescription() override { return powerSourceDescription; }
    PropertyValue externalAdapterDetails() override { return adapterDetails; }
};

} // namespace orvalis

#pragma once

#include "app/Core/Machine/MachineNames.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/MachineSources.h"
#include "platform/runtime/Clock.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// Fills the machine part of a snapshot once per sampling pass: processor load, memory, disk
// throughput and volumes, network throughput, graphics processor, battery and power draw.
// Rates are counter differences between two passes over the seconds between them, so the
// sampler keeps the previous pass's counters. Used on the sampler queue only; nothing here
// reports an error, a failed query gives zeros, empty lists or absent values.
class SystemSampler {
public:
    // `names` is shared by every sampler of the process, so the brand is read only once.
    SystemSampler(MachineSources sources, const Clock& clock, MachineNames& names);

    // Sets the snapshot's date and machine records; its apps are left as they are.
    void sampleInto(SystemSnapshot& snapshot);

    // The steps of one pass, in the order sampleInto runs them.
    CPUStats cpu();
    MemoryStats memory();
    DiskStats disk(double elapsed);
    QList<VolumeInfo> volumes();
    NetworkStats network(double elapsed);
    GPUStats gpu();
    BatteryStats battery();
    std::optional<double> adapterPower();

    // Volumes are enumerated at most this often; every mount is touched.
    static constexpr double volumeCacheSeconds = 30;
    // Longer battery estimates (some 45 days) are shown as none.
    static constexpr int64_t maximumMinutesToEmpty = 65534;

private:
    struct ReadWrite {
        quint64 read = 0;
        quint64 write = 0;
    };
    struct InOut {
        quint64 in = 0;
        quint64 out = 0;
    };

    MachineSources sources_;
    const Clock& clock_;
    MachineNames& names_;

    QList<CpuTicks> previousTicks_;
    QHash<quint64, ReadWrite> previousDisk_;
    QHash<QString, InOut> previousNet_;
    std::optional<Date> lastDate_;
    QList<VolumeInfo> cachedVolumes_;
    Date volumesDate_ = Date::distantPast();
    int performanceCores_ = 0;
    int efficiencyCores_ = 0;
};

} // namespace orvalis

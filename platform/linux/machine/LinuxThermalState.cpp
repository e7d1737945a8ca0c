/*
 * Rates the machine's thermal state from thermal zone temperatures against their trip points, and
 * from CPU throttle counters rising between calls. zonesState keeps the worst rating of any zone.
 * throttleEvents holds one open descriptor per counter file and sums them with pread. thermalState
 * combines the two and raises the state to serious when the total grew since the previous call. It
 * holds mutex_ because the const methods change the descriptors and lastThrottleEvents_.
 */
#include "platform/linux/machine/LinuxThermalState.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/machine/SysFiles.h"

#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

namespace {

constexpr int64_t margin = 10'000; // millidegrees

std::optional<int64_t> lowest(std::optional<int64_t> current, int64_t candidate)
{
    return current ? std::min(*current, candidate) : candidate;
}

} // namespace

LinuxThermalState::LinuxThermalState(QString root) : root_(root), zones_(std::move(root)) {}

LinuxThermalState::~LinuxThermalState()
{
    // Closes every descriptor throttleEvents opened.
    closeThrottleCounters();
}

void LinuxThermalState::closeThrottleCounters() const
{
    for (const int fd : throttleCounters_)
        if (fd >= 0) ::close(fd);
    // Emptying the list makes the next throttleEvents open the files again.
    throttleCounters_.clear();
}

ThermalState LinuxThermalState::zonesState() const
{
    ThermalState worst = ThermalState::nominal;
    for (const ThermalZone& zone : zones_.list()) {
        const std::optional<int64_t> temperature = SysFiles::readInteger(zone.file("temp"));
        // Unreadable or non-positive readings skip the zone.
        if (!temperature || *temperature <= 0) continue;

        std::optional<int64_t> critical;
        std::optional<int64_t> passive;
        // Trip points are scanned up to index 31, stopping at the first one without a type file.
        for (int trip = 0; trip < 32; ++trip) {
            const QString prefix = zone.file("trip_point_") + QString::number(trip);
            const std::optional<QByteArray> type = SysFiles::readLine(prefix + QLatin1String("_type"));
            if (!type) break;
            const std::optional<int64_t> tripTemperature = SysFiles::readInteger(prefix + QLatin1String("_temp"));
            // Firmware leaves unused trips at 0 or below.
            if (!tripTemperature || *tripTemperature <= 0) continue;
            // Hot and critical both act as the critical threshold, and the lowest trip of each
            // kind wins.
            if (*type == "critical" || *type == "hot") critical = lowest(critical, *tripTemperature);
            if (*type == "passive") passive = lowest(passive, *tripTemperature);
        }
        // A zone with no usable trips cannot be rated and adds nothing.
        if (!critical && !passive) continue;

        // Without a passive trip, serious starts 10 °C below critical: critical 100000 puts
        // serious at 90000 and fair at 80000 millidegrees.
        const std::optional<int64_t> serious = passive ? passive : std::optional<int64_t>(*critical - margin);
        ThermalState state = ThermalState::nominal;
        // With passive 85000 and critical 105000, 86000 is serious, 76000 fair and 74000 nominal.
        if (critical && *temperature >= *critical)
            state = ThermalState::critical;
        else if (*temperature >= *serious)
            state = ThermalState::serious;
        else if (*temperature >= *serious - margin)
            state = ThermalState::fair;
        worst = std::max(worst, state);
    }
    return worst;
}

std::optional<uint64_t> LinuxThermalState::throttleEvents() const
{
    const QString base = root_ + QLatin1String("/sys/devices/system/cpu/");
    QStringList processors;
    for (const QString& name : SysFiles::entries(base)) {
        // Keeps cpu0, cpu1 and so on, but not cpufreq or cpuidle, whose fourth character is a
        // letter.
        if (name.startsWith(QLatin1String("cpu")) && name.size() >= 4 && name.at(3).isDigit()) processors.append(name);
    }
    // Processors come and go only with hotplug: the counters are opened again then.
    if (processors != throttleProcessors_ || throttleCounters_.empty()) {
        closeThrottleCounters();
        for (const QString& name : processors) {
            const QString directory = base + name + QLatin1String("/thermal_throttle/");
            for (const char* counter : {"core_throttle_count", "package_throttle_count"}) {
                const QByteArray path = QFile::encodeName(directory + QLatin1String(counter));
                // A failed open stores -1, which the reading loop skips; it is retried only when
                // the processor list changes.
                throttleCounters_.push_back(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
            }
        }
        throttleProcessors_ = processors;
    }
    std::optional<uint64_t> total;
    for (const int fd : throttleCounters_) {
        if (fd < 0) continue;
        char buffer[32];
        // pread at offset 0 reads the current value each time without seeking or reopening.
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
        if (got <= 0) continue;
        // Unparsable counts are skipped, and total stays unset when none could be read.
        if (const auto count = SysFiles::parseUnsigned(QByteArrayView(buffer, got)))
            total = saturatingAdd(total.value_or(0), *count);
    }
    return total;
}

ThermalState LinuxThermalState::thermalState() const
{
    ThermalState state = zonesState();
    // Zones are read before the lock is taken; only the throttle state needs it.
    std::lock_guard lock(mutex_);
    const std::optional<uint64_t> events = throttleEvents();
    // Needs two readings in a row: the first call only records the total, and a lower total does
    // not count.
    if (events && lastThrottleEvents_ && *events > *lastThrottleEvents_) state = std::max(state, ThermalState::serious);
    // An unreadable total is stored too, so the next call cannot compare against a stale value.
    lastThrottleEvents_ = events;
    return state;
}

} // namespace orvalis

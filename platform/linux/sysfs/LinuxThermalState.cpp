/*
 * Works out the machine's thermal state from sysfs files that it keeps open between calls.
 * thermalState() holds mutex_, takes a fresh list when none exists or relistSeconds have passed on
 * the monotonic clock, and then calls read(). read() rereads each kept file from offset 0, grades
 * each zone against its trip points and adds up the processor throttle counters. If any kept file
 * reads as gone, the list is taken again and read once more. A rise in the summed counters between
 * two calls lifts the verdict to at least serious, so lastThrottleEvents_ carries state from one
 * call to the next.
 */
#include "platform/linux/sysfs/LinuxThermalState.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/kernelfiles/SysFiles.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvalis {

namespace {

// Serves twice: it gives the serious line below the critical trip when a zone has no passive trip,
// and it is the width of the fair band below the serious line.
constexpr int64_t margin = 10'000; // millidegrees

// The first candidate seeds the value and later ones keep the minimum: a hot trip at 95000 and a
// critical trip at 105000 give 95000.
std::optional<int64_t> lowest(std::optional<int64_t> current, int64_t candidate)
{
    return current ? std::min(*current, candidate) : candidate;
}

// Returns -1 on failure, and callers then drop that file; O_CLOEXEC keeps the descriptor out of
// child processes.
int openForReading(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

// The first line of a kept file, read again from its start. A sysfs file whose device went
// away answers ENODEV from then on (ENOENT on some file systems): that sets `gone`.
std::optional<QByteArrayView> readFirstLine(int fd, char (&buffer)[64], bool& gone)
{
    // Reading at offset 0 with pread makes the kernel regenerate the attribute, so the same
    // descriptor serves every reading without a seek; at most 64 bytes are taken.
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    if (got < 0) {
        if (errno == ENODEV || errno == ENOENT) gone = true;
        return std::nullopt;
    }
    // An empty read gives no value but is not treated as gone.
    if (got == 0) return std::nullopt;
    QByteArrayView text(buffer, got);
    const qsizetype end = text.indexOf('\n');
    return end < 0 ? text : text.first(end);
}

} // namespace

// root_ is declared before inventory_, so it copies root before inventory_ takes it by move;
// reordering those members would leave root_ empty.
LinuxThermalState::LinuxThermalState(QString root, const Clock& clock)
    : root_(root), clock_(clock), inventory_(std::move(root))
{
}

LinuxThermalState::~LinuxThermalState()
{
    closeAll();
}

// The vectors are cleared after closing, so the destructor or a later relist never closes the same
// descriptor twice.
void LinuxThermalState::closeAll() const
{
    for (const WatchedZone& zone : zones_) ::close(zone.temperature);
    for (const int fd : throttleCounters_) ::close(fd);
    zones_.clear();
    throttleCounters_.clear();
}

void LinuxThermalState::relist() const
{
    closeAll();
    for (const ThermalZone& zone : inventory_.list()) {
        WatchedZone watched;
        // Trip points are numbered from 0; the first index without a _type file ends the scan, and
        // no more than 32 are looked at.
        for (int trip = 0; trip < 32; ++trip) {
            const QString prefix = zone.file("trip_point_") + QString::number(trip);
            const std::optional<QByteArray> type = SysFiles::readLine(prefix + QLatin1String("_type"));
            if (!type) break;
            const std::optional<int64_t> tripTemperature = SysFiles::readInteger(prefix + QLatin1String("_temp"));
            // Firmware leaves unused trips at 0 or below.
            if (!tripTemperature || *tripTemperature <= 0) continue;
            // Hot and critical trips both count toward the critical line, whichever is lower.
            if (*type == "critical" || *type == "hot") watched.critical = lowest(watched.critical, *tripTemperature);
            if (*type == "passive") watched.passive = lowest(watched.passive, *tripTemperature);
        }
        // A zone without trip points says nothing about throttling.
        if (!watched.critical && !watched.passive) continue;
        watched.temperature = openForReading(zone.file("temp"));
        // A zone whose temperature file cannot be opened is dropped, even if it has trips.
        if (watched.temperature >= 0) zones_.push_back(watched);
    }

    const QString base = root_ + QLatin1String("/sys/devices/system/cpu/");
    for (const QString& name : SysFiles::entries(base)) {
        // Keeps only entries such as cpu0 or cpu12, skipping the other entries in that folder
        // whose names start with "cpu" but not with "cpu" and a digit.
        if (!name.startsWith(QLatin1String("cpu")) || name.size() < 4 || !name.at(3).isDigit()) continue;
        const QString directory = base + name + QLatin1String("/thermal_throttle/");
        for (const char* counter : {"core_throttle_count", "package_throttle_count"}) {
            const int fd = openForReading(directory + QLatin1String(counter));
            if (fd >= 0) throttleCounters_.push_back(fd);
        }
    }
    listedAt_ = clock_.monotonic();
}

LinuxThermalState::Reading LinuxThermalState::read() const
{
    char buffer[64];
    Reading reading;
    // An alias, so a gone file seen on any descriptor marks the whole reading.
    bool& gone = reading.keptFileGone;
    for (const WatchedZone& zone : zones_) {
        const std::optional<QByteArrayView> line = readFirstLine(zone.temperature, buffer, gone);
        const std::optional<int64_t> temperature = line ? SysFiles::parseInteger(*line) : std::nullopt;
        if (!temperature || *temperature <= 0) continue;

        // relist keeps only zones that have a critical or a passive trip, so critical has a value
        // whenever passive is absent. Example: no passive trip and critical at 100000 put serious
        // at 90000 and fair at 80000, so 85000 reads as fair.
        const int64_t serious = zone.passive ? *zone.passive : *zone.critical - margin;
        ThermalState state = ThermalState::nominal;
        if (zone.critical && *temperature >= *zone.critical)
            state = ThermalState::critical;
        else if (*temperature >= serious)
            state = ThermalState::serious;
        else if (*temperature >= serious - margin)
            state = ThermalState::fair;
        // std::max keeps the hottest verdict by ThermalState's ordering.
        reading.zones = std::max(reading.zones, state);
    }
    for (const int fd : throttleCounters_) {
        const std::optional<QByteArrayView> line = readFirstLine(fd, buffer, gone);
        if (!line) continue;
        // Counts are added without overflow; the sum stays absent when no counter could be parsed.
        if (const auto count = SysFiles::parseUnsigned(*line))
            reading.throttleEvents = saturatingAdd(reading.throttleEvents.value_or(0), *count);
    }
    return reading;
}

ThermalState LinuxThermalState::thermalState() const
{
    std::lock_guard lock(mutex_);
    const double now = clock_.monotonic();
    if (!listedAt_ || now - *listedAt_ >= relistSeconds) relist();
    Reading reading = read();
    // A zone or processor went away: what is there now is listed and read once more. Should a
    // file read as gone even right after listing, what could be read stands.
    if (reading.keptFileGone) {
        relist();
        reading = read();
    }
    ThermalState state = reading.zones;
    const std::optional<uint64_t> events = reading.throttleEvents;
    // Both readings must exist, so the first call, or the first call after a reading without
    // counters, only sets a baseline. A sum that falls, for example after a processor goes away,
    // never raises the state.
    if (events && lastThrottleEvents_ && *events > *lastThrottleEvents_) state = std::max(state, ThermalState::serious);
    lastThrottleEvents_ = events;
    return state;
}

} // namespace orvalis

#pragma once

#include "app/Core/Values/Metric.h"
#include "app/Core/Values/RawValue.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Date.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace orvalis {

// Percentages are 0-100 (a process's processor figure is percent of one core and may exceed
// 100); sizes are bytes; rates are bytes per second; power is watts.

struct CPUStats {
    double total = 0;           // user + system
    double user = 0;            // user plus nice time
    double system = 0;
    QList<double> perCore;      // kernel order; empty until a second reading exists
    int performanceCores = 0;   // 0 when the system does not report it
    int efficiencyCores = 0;    // 0 when the system does not report it
    double load1 = 0;
};

struct MemoryStats {
    enum class Pressure { normal, warning, critical };

    quint64 total = 0;
    quint64 app = 0;
    quint64 wired = 0;
    quint64 compressed = 0;
    quint64 cached = 0;
    quint64 free = 0;
    quint64 swapUsed = 0;
    Pressure pressure = Pressure::normal;

    // Used memory is app + wired + compressed wherever it is shown or charted.
    quint64 used() const;
};

// Raw values are the capitalised words "Normal", "Warning", "Critical".
QString rawValue(MemoryStats::Pressure pressure);
template <>
std::optional<MemoryStats::Pressure> fromRawValue<MemoryStats::Pressure>(QStringView raw);
template <>
QList<MemoryStats::Pressure> allCases<MemoryStats::Pressure>();
QString title(MemoryStats::Pressure pressure);
size_t qHash(MemoryStats::Pressure pressure, size_t seed = 0) noexcept;

struct VolumeInfo {
    QString name;           // volume name, or the last component of the mount point
    QString url;            // absolute path of the mount point
    qint64 total = 0;
    qint64 available = 0;   // bytes available for important use

    const QString& id() const { return url; }
    bool operator==(const VolumeInfo&) const = default;
};
size_t qHash(const VolumeInfo& volume, size_t seed = 0) noexcept;

struct DiskStats {
    double readRate = 0;
    double writeRate = 0;
    QList<VolumeInfo> volumes;
};

struct NetworkStats {
    double inRate = 0;
    double outRate = 0;
    QString interface = QStringLiteral("\u2013"); // display text of the busiest interface
    quint64 totalIn = 0;
    quint64 totalOut = 0;
};

struct GPUStats {
    QString name = QStringLiteral("GPU");
    double utilization = 0;
    quint64 memoryInUse = 0;
    bool measured = false;                // an accelerator reported its statistics; else the zeros mean nothing
    bool found = false;                   // the machine has a graphics device, reporting or not
};

struct BatteryStats {
    bool present = false;
    int percent = 0;
    bool isCharging = false;
    bool onAC = true;                     // also true without a battery or without a report
    int cycles = 0;
    double health = 0;                    // full-charge vs design capacity, at most 100
    double temperature = 0;
    std::optional<int> minutesRemaining;  // absent on external power or without an estimate
    double systemPower = 0;
    bool powerMeasured = false;           // a source reported the draw; else systemPower is a stand-in 0
};

struct ProcessUsage {
    qint32 pid = 0;
    QString name;
    QString path;
    double cpu = 0;         // percent of one core
    quint64 memory = 0;     // physical footprint
    double diskRead = 0;
    double diskWrite = 0;
    double netIn = 0;
    double netOut = 0;
    double power = 0;
    QList<int> ports;       // listening TCP ports

    qint32 id() const { return pid; }
    bool operator==(const ProcessUsage&) const = default;

    // The figure lists rank and print by; processor is a share of the whole machine.
    double value(Metric metric) const;
};
size_t qHash(const ProcessUsage& process, size_t seed = 0) noexcept;

struct AppUsage {
    QString id;                         // owner key: bundle path, "proc:<name>" or "macOS"
    QString name;
    std::optional<QString> bundlePath;
    std::optional<qint32> mainPID;
    QList<ProcessUsage> processes;

    // The key (and stored name) of the system's own processes; stays as is in data and history.
    static constexpr QStringView systemOwnerKey = u"macOS";

    bool operator==(const AppUsage&) const = default;

    bool isSystem() const { return id == systemOwnerKey; }
    // The name to show: the system entry is localized, every other name is shown as read.
    QString displayName() const;

    // Sum of the processes' memory.
    quint64 memory() const;
    double value(Metric metric) const;
};
size_t qHash(const AppUsage& app, size_t seed = 0) noexcept;

// Each app's value(metric), in the list's order.
QList<double> figures(const QList<AppUsage>& apps, Metric metric);

// Memory order: a before b exactly when a holds strictly more memory.
bool precedesInMemoryOrder(const AppUsage& a, const AppUsage& b);
// Stable: apps of equal memory keep their input order.
void sortByMemory(QList<AppUsage>& apps);

struct SystemSnapshot {
    Date date = Clock::system().now();
    CPUStats cpu;
    MemoryStats memory;
    DiskStats disk;
    NetworkStats network;
    GPUStats gpu;
    BatteryStats battery;
    QList<AppUsage> apps;

    // What pages show before the first pass: zeros, on external power, dated now.
    static SystemSnapshot empty() { return SystemSnapshot{}; }
    static SystemSnapshot empty(Date date);

    // The charted value of a metric in this sample; NaN for a GPU or power draw nobody measured.
    double value(Metric metric) const;
};

} // namespace orvalis

/*
 * Builds the list of temperature and fan channels under a file-system root by reading names,
 * labels and links in sysfs, never values. listSensors walks the hwmonN folders in numeric order
 * and hands each to listHwmonDevice, which finds the tempN_input and fanN_input files, classes
 * each temperature with kindOf and keys every channel by a device name taken from its "device"
 * link. Battery temperatures from the power-supply inventory are added afterwards only when no
 * hwmon channel was classed as a battery. Thermal zones are added only when hwmon gave no
 * temperature at all. Each temperature channel carries its own divisor: millidegrees for hwmon and
 * zones, tenths for batteries.
 */
#include "platform/linux/sensors/HwmonInventory.h"

#include "platform/linux/kernelfiles/SysFiles.h"
#include "platform/linux/sysfs/PowerSupplyInventory.h"
#include "platform/linux/sysfs/ThermalZoneInventory.h"

#include <algorithm>
#include <optional>

namespace orvalis {

namespace {

using Kind = TemperatureSensor::Kind;

// A hwmon or thermal-zone file reading 45000 gives 45000 / 1000 = 45 °C.
constexpr double millidegrees = 1000;
// A battery temp file reading 312 gives 312 / 10 = 31.2 °C.
constexpr double tenthsOfDegree = 10;

// The number N of a name "<prefix>N<suffix>"; absent for any other name.
std::optional<int> numberIn(const QString& name, QLatin1StringView prefix, QLatin1StringView suffix = {})
{
    // Requires at least one character between prefix and suffix: "temp_input" has length 10, equal
    // to 4 + 6, so it gives no number.
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return std::nullopt;
    const QStringView digits = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Only plain digits pass, so a sign such as in "temp-1_input", which toInt alone would accept,
    // gives no number.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) return std::nullopt;
    bool ok = false;
    const int number = digits.toInt(&ok);
    // A digit run too long for an int makes toInt fail, and the name is then treated as
    // unnumbered.
    return ok ? std::optional<int>(number) : std::nullopt;
}

// The entries named prefix + N + suffix, by N.
QList<int> numbered(const QStringList& names, QLatin1StringView prefix, QLatin1StringView suffix = {})
{
    QList<int> numbers;
    for (const QString& name : names) {
        if (const auto number = numberIn(name, prefix, suffix)) numbers.append(*number);
    }
    // Sorted numerically rather than by name or directory order, so hwmon2 comes before hwmon10.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QString text(const QString& path)
{
    // A missing or unreadable file gives an empty string, so a device without a name file has chip
    // "" and an unlabelled channel has label "".
    return QString::fromUtf8(SysFiles::readLine(path).value_or(QByteArray()));
}

QString existingOrEmpty(const QString& path)
{
    // The empty path stands for a limit file that the driver does not provide.
    return SysFiles::exists(path) ? path : QString();
}

bool startsWithAny(const QString& chip, std::initializer_list<const char*> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* prefix) { return chip.startsWith(QLatin1StringView(prefix)); });
}

// What a channel measures, from the driver's name and the channel's label. `labels` are all the
// labels of the device, for drivers whose meaning depends on what else they report.
Kind kindOf(const QString& chip, const QString& label, const QStringList& labels)
{
    if (chip == u"coretemp") {
        if (label.startsWith(u"Package id")) return Kind::cpuPackage;
        if (label.startsWith(u"Core ")) return Kind::cpuCore;
        return Kind::cpu;
    }
    if (chip == u"k10temp" || chip == u"zenpower") {
        // Tctl carries a fan-control offset on some parts; the true die value wins when present.
        if (label == u"Tdie") return Kind::cpuPackage;
        // With both channels present, Tdie is the package and Tctl is plain cpu; with Tctl alone,
        // Tctl is the package.
        if (label == u"Tctl") return labels.contains(u"Tdie") ? Kind::cpu : Kind::cpuPackage;
        return Kind::cpu;
    }
    if (chip == u"cpu_thermal" || chip == u"cpu-thermal" || chip == u"x86_pkg_temp" || chip == u"soc_thermal")
        return Kind::cpuPackage;
    if (chip == u"amdgpu" || chip == u"radeon" || chip == u"nouveau" || chip == u"i915" || chip == u"xe")
        return Kind::gpu;
    if (chip == u"nvme" || chip == u"drivetemp") return Kind::drive;
    // Matches by prefix, so any chip name that begins with one of these strings counts as
    // wireless.
    if (startsWithAny(chip, {"iwlwifi", "ath9k", "ath10k", "ath11k", "ath12k", "mt7", "rtw"})) return Kind::wireless;
    if (chip.startsWith(u"BAT")) return Kind::battery;
    if (startsWithAny(chip, {"pch_", "acpitz", "nct", "it87", "it86", "w83", "f71", "asus"})) return Kind::board;
    return Kind::other;
}

// The physical device of a hwmon or class folder: the name its "device" link points at, so the
// identity survives the hwmon number changing when a driver is reloaded.
QString deviceOf(const QString& chip, const QString& folder, const QString& fallback)
{
    // For chip "nvme" whose link names "nvme0", this gives "nvme@nvme0"; without the link,
    // hwmon3's fallback gives "nvme@hwmon3".
    return chip + QLatin1Char('@') + SysFiles::linkTargetName(folder + QStringLiteral("device")).value_or(fallback);
}

void listHwmonDevice(const QString& folder, const QString& entry, SensorListing& listing)
{
    const QString chip = text(folder + QStringLiteral("name"));
    const QString device = deviceOf(chip, folder, entry);
    const QStringList files = SysFiles::entries(folder);

    const QList<int> temperatures = numbered(files, QLatin1StringView("temp"), QLatin1StringView("_input"));
    QStringList labels;
    // All labels are read before any channel is classed, because kindOf needs the device's whole
    // label set; labels[i] belongs to temperatures[i].
    for (int channel : temperatures) labels.append(text(folder + QStringLiteral("temp%1_label").arg(channel)));
    for (qsizetype i = 0; i < temperatures.size(); ++i) {
        const QString base = folder + QStringLiteral("temp%1").arg(temperatures[i]);
        TemperatureSensor sensor;
        // For device "nvme@nvme0", channel 1 gets the id "nvme@nvme0/temp1".
        sensor.id = device + QStringLiteral("/temp%1").arg(temperatures[i]);
        sensor.chip = chip;
        sensor.device = device;
        sensor.label = labels[i];
        sensor.kind = kindOf(chip, labels[i], labels);
        listing.temperatures.append({std::move(sensor), base + QStringLiteral("_input"), millidegrees});
    }

    for (int channel : numbered(files, QLatin1StringView("fan"), QLatin1StringView("_input"))) {
        const QString base = folder + QStringLiteral("fan%1").arg(channel);
        Fan fan;
        fan.id = device + QStringLiteral("/fan%1").arg(channel);
        fan.device = device;
        fan.label = text(base + QStringLiteral("_label"));
        // A fan without _min or _max files gets empty limit paths instead of being skipped.
        listing.fans.append({std::move(fan), base + QStringLiteral("_input"), existingOrEmpty(base + QStringLiteral("_min")),
                             existingOrEmpty(base + QStringLiteral("_max"))});
    }
}

void listBatteries(const QString& root, SensorListing& listing)
{
    for (const PowerSupply& battery : PowerSupplyInventory(root).list().machineBatteries) {
        const QString input = battery.file("temp");
        // A battery that reports no temperature file contributes nothing.
        if (!SysFiles::exists(input)) continue;
        TemperatureSensor sensor;
        // "power_supply" stands in when the battery folder has no device link.
        sensor.device = deviceOf(battery.name, battery.folder, QStringLiteral("power_supply"));
        sensor.id = sensor.device + QStringLiteral("/temp");
        sensor.chip = battery.name;
        sensor.kind = Kind::battery;
        listing.temperatures.append({std::move(sensor), input, tenthsOfDegree});
    }
}

void listThermalZones(const QString& root, SensorListing& listing)
{
    for (const ThermalZone& zone : ThermalZoneInventory(root).list()) {
        const QString input = zone.file("temp");
        if (!SysFiles::exists(input)) continue;
        TemperatureSensor sensor;
        sensor.chip = QString::fromUtf8(zone.type);
        sensor.device = sensor.chip + QStringLiteral("@thermal_zone%1").arg(zone.number);
        sensor.id = sensor.device + QStringLiteral("/temp");
        // A zone is classed from its type alone, with no label, so type "x86_pkg_temp" gives
        // cpuPackage and "acpitz" gives board.
        sensor.kind = kindOf(sensor.chip, QString(), {});
        listing.temperatures.append({std::move(sensor), input, millidegrees});
    }
}

} // namespace

SensorListing listSensors(const QString& root)
{
    // Trailing slashes are dropped so that root "/" becomes "" and the class folder is
    // "/sys/class/hwmon/" rather than "//sys/class/hwmon/".
    QString base = root;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QString classFolder = base + QStringLiteral("/sys/class/hwmon/");

    SensorListing listing;
    for (int number : numbered(SysFiles::entries(classFolder), QLatin1StringView("hwmon"))) {
        const QString entry = QStringLiteral("hwmon%1").arg(number);
        listHwmonDevice(classFolder + entry + QLatin1Char('/'), entry, listing);
    }
    // Both checks are taken before batteries are appended, so an added battery temperature never
    // counts as hwmon having temperatures.
    const bool hwmonHasTemperatures = !listing.temperatures.isEmpty();
    const bool hwmonHasBattery = std::any_of(listing.temperatures.cbegin(), listing.temperatures.cend(),
                                             [](const TemperatureChannel& c) { return c.sensor.kind == Kind::battery; });
    if (!hwmonHasBattery) listBatteries(base, listing);
    if (!hwmonHasTemperatures) listThermalZones(base, listing);
    return listing;
}

} // namespace orvalis

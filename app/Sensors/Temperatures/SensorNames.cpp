/*
 * Names temperature channels and fans in two passes over the sensors. The first pass records which
 * devices share each family and how many channels each device has. The second builds each name
 * from the family, numbered when devices share it, plus a channel detail, and passes it through
 * one UniqueNames that the fans use as well. A fan whose device also has a GPU sensor borrows that
 * sensor's family name, and the other fans are numbered among themselves. Both output lists keep
 * the input order, one name per entry.
 */
#include "app/Sensors/Temperatures/SensorNames.h"

#include "app/Core/Values/L10n.h"

#include <QHash>

namespace orvalis {

namespace {

using Kind = TemperatureSensor::Kind;

// Package, core and other processor kinds share one family, so a device's die and cores are named
// together. Other kinds fall back to the chip name, then to a generic word.
QString familyOf(const TemperatureSensor& sensor)
{
    switch (sensor.kind) {
    case Kind::cpuPackage:
    case Kind::cpuCore:
    case Kind::cpu: return QStringLiteral("CPU");
    case Kind::gpu: return QStringLiteral("GPU");
    case Kind::drive: return L10n::tr("Drive");
    case Kind::wireless: return QStringLiteral("Wi-Fi");
    case Kind::battery: return L10n::tr("Battery");
    case Kind::board: return L10n::tr("Mainboard");
    case Kind::other: break;
    }
    return sensor.chip.isEmpty() ? L10n::tr("Sensor") : sensor.chip;
}

QString capitalised(QString text)
{
    // Only the first character changes: "edge" becomes "Edge", and the rest keeps its case.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// The family with the device's number when several devices share it.
class Families {
public:
    void add(const QString& family, const QString& device)
    {
        // Devices are kept in first-seen order, and that order fixes their numbers: the second
        // distinct device in "GPU" becomes "GPU 2".
        QStringList& devices = devices_[family];
        if (!devices.contains(device)) devices.append(device);
    }

    QString name(const QString& family, const QString& device) const
    {
        const QStringList devices = devices_.value(family);
        // A family used by a single device stays unnumbered, however many channels that device
        // has.
        if (devices.size() < 2) return family;
        return family + QLatin1Char(' ') + QString::number(devices.indexOf(device) + 1);
    }

private:
    QHash<QString, QStringList> devices_;
};

// Appends " 2", " 3"… to names already given.
class UniqueNames {
public:
    QString take(const QString& name)
    {
        // The first take of "CPU" returns "CPU", the second "CPU 2", the third "CPU 3".
        const int seen = ++seen_[name];
        return seen == 1 ? name : name + QLatin1Char(' ') + QString::number(seen);
    }

private:
    QHash<QString, int> seen_;
};

QString joined(const QString& first, const QString& second)
{
    return second.isEmpty() ? first : first + QLatin1Char(' ') + second;
}

} // namespace

SensorNames SensorNames::of(const QList<TemperatureSensor>& sensors, const QList<Fan>& fans)
{
    Families families;
    QHash<QString, int> channelsOf;
    QHash<QString, QString> graphicsDevices; // device → family name, for naming its fans
    for (const auto& sensor : sensors) {
        families.add(familyOf(sensor), sensor.device);
        // Every channel of the device is counted, whatever its kind. This count decides whether
        // unlabelled channels need "Sensor N".
        ++channelsOf[sensor.device];
    }

    SensorNames names;
    UniqueNames unique;
    QHash<QString, int> position, corePosition;
    for (const auto& sensor : sensors) {
        const QString family = families.name(familyOf(sensor), sensor.device);
        if (sensor.kind == Kind::gpu) graphicsDevices.insert(sensor.device, family);
        // This is the 1-based position among all of the device's channels, so an unlabelled third
        // channel reads "Sensor 3" even when the first two had labels.
        const int channel = ++position[sensor.device];
        QString detail;
        if (sensor.kind == Kind::cpuPackage) detail = L10n::tr("Die");
        else if (sensor.kind == Kind::cpuCore) detail = L10n::format("Core %lld", ++corePosition[sensor.device]);
        else if (!sensor.label.isEmpty()) detail = capitalised(sensor.label);
        else if (channelsOf.value(sensor.device) > 1) detail = L10n::format("Sensor %lld", channel);
        names.temperatures.append(unique.take(joined(family, detail)));
    }

    qsizetype plainFans = 0;
    // Plain fans are counted first, so that a machine with a single non-graphics fan calls it
    // "Fan" without a number.
    for (const auto& fan : fans) plainFans += graphicsDevices.contains(fan.device) ? 0 : 1;
    int plainNumber = 0;
    for (const auto& fan : fans) {
        QString name;
        // A fan on the same device as a GPU sensor takes that sensor's numbered family, giving for
        // example "GPU 2 Fan".
        if (const auto graphics = graphicsDevices.constFind(fan.device); graphics != graphicsDevices.cend()) {
            name = joined(*graphics, L10n::tr("Fan"));
        } else {
            ++plainNumber;
            if (!fan.label.isEmpty()) name = capitalised(fan.label);
            else name = plainFans == 1 ? L10n::tr("Fan") : L10n::format("Fan %lld", plainNumber);
        }
        // Fans share the UniqueNames used for temperatures, so a fan named like a temperature
        // channel gets a suffix.
        names.fans.append(unique.take(name));
    }
    return names;
}

} // namespace orvalis

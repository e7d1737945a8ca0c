/*
 * Keeps the app's settings in a QSettings file written through a custom binary format, so each
 * value comes back with the type it was stored with. Every read goes through rawValue and every
 * write through setRaw (or remove), each holding mutex_ around the one QSettings object. The typed
 * getters return no value whenever the stored type does not match, rather than converting. Dates
 * are stored as UTC QDateTime values and turned back into Date by dateFromVariant.
 */
#include "platform/Settings.h"

#include "Helper/Shared/Base/Numeric.h"
#include "platform/Paths.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QSettings>

namespace orvalis {
namespace {

// The native INI form turns every value into text on reload, losing the type the readers
// depend on; this format stores QVariants with their types.
bool readTyped(QIODevice& device, QSettings::SettingsMap& map)
{
    QDataStream stream(&device);
    // Pinning the stream version keeps reading and writing on the same encoding whatever the
    // running Qt's default is.
    stream.setVersion(QDataStream::Qt_6_4);
    stream >> map;
    // A false return tells QSettings the file could not be read, for example when it is truncated.
    return stream.status() == QDataStream::Ok;
}

bool writeTyped(QIODevice& device, const QSettings::SettingsMap& map)
{
    QDataStream stream(&device);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << map; // SettingsMap is a QVariantMap
    return stream.status() == QDataStream::Ok;
}

QSettings::Format typedFormat()
{
    // The function-local static registers the format once, on first use, and every Settings
    // instance shares it.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("conf"), readTyped, writeTyped);
    return format;
}

// The integer types int64Value accepts. UInt and the signed types always fit in qint64; a
// ULongLong above 2^63-1 (for example 2^63) is rejected rather than wrapped to a negative number.
bool isWholeNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return true;
    case QMetaType::ULongLong:
        return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    default:
        return false;
    }
}

} // namespace

Settings& Settings::shared()
{
    // Created on the first call and kept until the program ends.
    static Settings settings(Paths::configHome() + QStringLiteral("/Orvalis/Orvalis.conf"));
    return settings;
}

Settings::Settings(const QString& filePath) : settings_(std::make_unique<QSettings>(filePath, typedFormat())) {}

Settings::~Settings() = default;

QVariant Settings::rawValue(const QString& key) const
{
    // The mutex makes each single read or write atomic; a getter's read and a later setter's write
    // are not one step together.
    std::lock_guard lock(mutex_);
    return settings_->value(key);
}

bool Settings::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_->contains(key);
}

std::optional<bool> Settings::boolValue(const QString& key) const
{
    const QVariant v = rawValue(key);
    // No conversion: a stored string "true" or an integer 1 yields no value.
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> Settings::int64Value(const QString& key) const
{
    const QVariant v = rawValue(key);
    if (!isWholeNumberType(v)) return std::nullopt;
    return v.toLongLong();
}

std::optional<double> Settings::doubleValue(const QString& key) const
{
    const QVariant v = rawValue(key);
    // Whole numbers are widened, so a stored 3 reads as 3.0; int64Value does not accept a stored
    // double in return.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return v.toDouble();
    if (isWholeNumberType(v)) return double(v.toLongLong());
    return std::nullopt;
}

std::optional<QString> Settings::stringValue(const QString& key) const
{
    const QVariant v = rawValue(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<Date> Settings::dateValue(const QString& key) const
{
    return dateFromVariant(rawValue(key));
}

std::optional<QList<QVariantMap>> Settings::dictionaryArrayValue(const QString& key) const
{
    const QVariant v = rawValue(key);
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<QVariantMap> result;
    for (const QVariant& element : v.toList()) {
        // One element that is not a map makes the whole result absent; no partial list is
        // returned.
        if (element.typeId() != QMetaType::QVariantMap) return std::nullopt;
        result.append(element.toMap());
    }
    return result;
}

void Settings::setRaw(const QString& key, const QVariant& value)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(key, value);
}

void Settings::setBool(const QString& key, bool value) { setRaw(key, QVariant(value)); }
void Settings::setInt64(const QString& key, qint64 value) { setRaw(key, QVariant(value)); }
void Settings::setDouble(const QString& key, double value) { setRaw(key, QVariant(value)); }
void Settings::setString(const QString& key, const QString& value) { setRaw(key, QVariant(value)); }
void Settings::setDate(const QString& key, Date value) { setRaw(key, dateVariant(value)); }

void Settings::setDictionaryArray(const QString& key, const QList<QVariantMap>& value)
{
    QVariantList list;
    list.reserve(value.size());
    // Each map is stored as a QVariant inside a QVariantList, the shape dictionaryArrayValue
    // checks for.
    for (const auto& element : value) list.append(element);
    setRaw(key, list);
}

void Settings::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    settings_->remove(key);
}

void Settings::sync()
{
    std::lock_guard lock(mutex_);
    settings_->sync();
}

QString Settings::filePath() const
{
    std::lock_guard lock(mutex_);
    return settings_->fileName();
}

QVariant Settings::dateVariant(Date value)
{
    // Millisecond precision is what QDateTime keeps; enough for every stored date.
    const qint64 msecs = integerOr<qint64>(value.secondsSince1970 * 1000.0, 0);
    // Stored in UTC so that dateFromVariant's millisecond count does not depend on the local time
    // zone.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

std::optional<Date> Settings::dateFromVariant(const QVariant& value)
{
    if (value.typeId() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid()) return std::nullopt;
    // Milliseconds back to seconds: 1500 ms becomes 1.5.
    return Date::fromSecondsSince1970(double(dt.toMSecsSinceEpoch()) / 1000.0);
}

} // namespace orvalis

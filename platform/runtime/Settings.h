#pragma once

#include "platform/runtime/Date.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <QStringList>

#include <memory>
#include <optional>

namespace orvalis {

// The user defaults: typed values under string keys, kept in one file under the user's
// configuration folder. Values keep their type across restarts; a key that is absent or holds
// a value of another type reads as absent. Safe to use from several threads.
//
// The file is read once, without ever waiting on something that is not a regular file. A file
// that cannot be read or is damaged (cut short, say) is renamed aside to "<name>.corrupt" and
// said once on stderr; the defaults are used and never written over it. Changes are written
// shortly after they are made (on the main thread's event loop), on sync() and on destruction,
// each time whole to a temporary file that is then renamed over the old one. A failed write is
// said once on stderr and tried again with the next change.
class Settings {
public:
    // The app's settings file: $XDG_CONFIG_HOME/Orvalis/Orvalis.conf.
    static Settings& shared();
    explicit Settings(const QString& filePath);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    std::optional<bool> boolValue(const QString& key) const;
    // Whole numbers only; a double that happens to be whole is not silently accepted.
    std::optional<qint64> int64Value(const QString& key) const;
    // Any number (whole numbers convert).
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<Date> dateValue(const QString& key) const;
    // A list whose every element is a dictionary; anything else reads as absent.
    std::optional<QList<QVariantMap>> dictionaryArrayValue(const QString& key) const;
    // The stored value as it is, for readers that validate element by element.
    QVariant rawValue(const QString& key) const;
    bool contains(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt64(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setDate(const QString& key, Date value);
    void setDictionaryArray(const QString& key, const QList<QVariantMap>& value);
    void setRaw(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes pending changes to disk now (they are also written on destruction).
    void sync();
    QString filePath() const;

    // A date stored in a QVariant the way setDate stores it; for elements of stored lists.
    static QVariant dateVariant(Date value);
    static std::optional<Date> dateFromVariant(const QVariant& value);

    // The file name a damaged settings file is renamed to (the first free of these).
    static QStringList asideNames(const QString& filePath);

    struct Store;

private:
    void changed();

    std::shared_ptr<Store> store_;
};

} // namespace orvalis

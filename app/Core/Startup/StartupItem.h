#pragma once

#include "platform/StartupSources.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace orvalis {

// One startup entry found in a startup folder: an XDG autostart entry or a systemd service
// unit. Identified by filePath, the absolute path of the file.
struct StartupItem {
    // The folder the entry was found in.
    using Scope = StartupScope;

    QString label;
    QString filePath;
    // The executable the entry launches, as written in the file; absent when it names none.
    std::optional<QString> program;
    Scope scope = Scope::user;
    bool runsAtLoad = false;
    bool keepAlive = false;
    bool isLoaded = false;

    const QString& id() const { return filePath; }

    bool operator==(const StartupItem&) const = default;
};

// "You", "All users", "System daemon".
QString rawValue(StartupItem::Scope scope);
std::optional<StartupItem::Scope> startupScopeFromRawValue(QStringView raw);

inline size_t qHash(const StartupItem& item, size_t seed = 0)
{
    return qHashMulti(seed, item.label, item.filePath, item.program.value_or(QString()), item.program.has_value(),
                      int(item.scope), item.runsAtLoad, item.keepAlive, item.isLoaded);
}

} // namespace orvalis

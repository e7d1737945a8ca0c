#pragma once

#include <QString>

namespace orvalis::AutostartEntry {

// <XDG config folder>/autostart/com.tolvanero.Orvalis.Widget.desktop
QString path();

// The desktop entry that starts `program` at login.
QByteArray contents(const QString& program);

// Writes the entry (atomically, only when it differs) while `wanted`, else removes it.
// False when the file could not be changed.
bool update(const QString& entryPath, const QString& program, bool wanted);

} // namespace orvalis::AutostartEntry

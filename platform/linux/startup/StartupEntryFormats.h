#pragma once

#include "platform/StartupSources.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// The files of the Linux startup folders read into entries.
namespace StartupEntryFormats {

// An XDG autostart entry ("<id>.desktop"): label = the id; program = DesktopExec::program;
// runs at load unless Hidden=true or X-GNOME-Autostart-enabled=false; never kept alive. Absent for a file without a
// [Desktop Entry] group.
std::optional<StartupEntry> fromDesktopEntry(QByteArrayView text, const QString& fileName);

// A systemd service unit: label = the unit name; program = the first word of the first
// ExecStart= after its prefixes (@ - : + !); kept alive when Restart= is other than "no"; runs
// at load when the unit is among `enabledUnits` (the names linked from *.wants folders).
// Absent for a file without a [Service] section.
std::optional<StartupEntry> fromSystemdUnit(QByteArrayView text, const QString& fileName,
                                            const QSet<QString>& enabledUnits);

// The unit systemd generates for an autostart entry: "app-<escaped id>@autostart.service".
QString autostartUnitName(const QString& desktopId);

// Unit names in the output of `systemctl list-units --plain --no-legend`.
QSet<QString> listedUnits(const QString& output);

// The names of the links in a unit folder's *.wants sub-folders, given each sub-folder's
// entries. An instance ("a@x.service") also enables its template ("a@.service").
void addEnabledUnits(const QStringList& wantsEntries, QSet<QString>& enabled);

} // namespace StartupEntryFormats
} // namespace orvalis

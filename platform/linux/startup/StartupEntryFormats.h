#pragma once

#include "platform/PropertyValue.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// The Linux startup entries, presented with the launch-job keys the scanner reads: "Label",
// "Program", "ProgramArguments", "RunAtLoad" and "KeepAlive".
namespace StartupEntryFormats {

// An XDG autostart entry ("<id>.desktop"): Label = the id; Program = TryExec=, and
// ProgramArguments = the command of Exec= (see DesktopExec::command); RunAtLoad unless
// Hidden=true or X-GNOME-Autostart-enabled=false; KeepAlive false. Absent for a file without a
// [Desktop Entry] group.
std::optional<PropertyDictionary> fromDesktopEntry(QByteArrayView text, const QString& fileName);

// A systemd service unit: Label = the unit name; ProgramArguments = the words of the first
// ExecStart= after its prefixes (@ - : + !); KeepAlive = Restart= other than "no"; RunAtLoad =
// the unit is among `enabledUnits` (the names linked from *.wants folders). Absent for a file
// without a [Service] section.
std::optional<PropertyDictionary> fromSystemdUnit(QByteArrayView text, const QString& fileName,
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

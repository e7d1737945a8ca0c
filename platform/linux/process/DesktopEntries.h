#pragma once

#include "platform/linux/freedesktop/ProgramResolver.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// An application's desktop entry: what Linux has in place of an app bundle. Its file path is
// the bundle path, its Name= the display name.
struct DesktopEntry {
    QString id;       // "org.example.Editor" for .../applications/org.example.Editor.desktop
    QString path;
    QString name;     // localized when the entry has a Name[xx] for the user's language
    QStringList programs; // Exec= and TryExec= programs, resolved through PATH and symlinks

    bool operator==(const DesktopEntry&) const = default;
};

// The desktop entries installed on the machine, read once on first use. Earlier data folders
// win when two hold the same id, as the desktop's own menus do.
class DesktopEntries {
public:
    // `root` prefixes every folder read (fixture trees in tests); `dataDirs` are the XDG data
    // folders to look in (entries under "<dir>/applications"), `searchPath` the PATH for Exec=
    // programs, `locale` the user's language ("de_DE@euro").
    DesktopEntries(QString root, QStringList dataDirs, QStringList searchPath, QString locale);

    // The folders, PATH and language of the current user's session.
    static DesktopEntries forCurrentUser();

    const DesktopEntry* byID(const QString& id);
    const DesktopEntry* byPath(const QString& path);
    // The entry whose program is this executable; none when no entry or several claim it
    // (launcher programs like env or a sandbox runner name no single app).
    const DesktopEntry* byExecutable(const QString& executable);

    // Desktop ids that a systemd unit of a launched app may stand for, most specific first:
    // "app-gnome-org.example.Editor-1234.scope" gives "gnome-org.example.Editor",
    // "org.example.Editor"; "snap.editor.editor-<uuid>.scope" gives "editor_editor", "editor".
    static QStringList idsForUnit(const QString& unit);

private:
    void load();
    void readEntry(const QString& filePath, const QString& id);

    QString root_;
    QStringList dataDirs_;
    ProgramResolver resolver_;
    QStringList localeKeys_;
    bool loaded_ = false;
    QList<DesktopEntry> entries_;
    QHash<QString, qsizetype> byID_;
    QHash<QString, qsizetype> byPath_;
    QHash<QString, qsizetype> byExecutable_; // -1 when ambiguous
};

} // namespace orvalis

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvalis {

// Makes orvalis:// page links (from the desktop widget, notifications, other programs) reach
// the running app however it was started: from an installed package, or from a build folder
// that no desktop entry knows. At start the app asks the desktop which entry handles the
// scheme; when that entry does not start this very binary, it points the default at the
// installed entry that does, or else at a hidden entry of its own in the user's applications
// folder. An installed entry that already starts this binary is never overridden.
class LinkHandlerEntry {
public:
    static constexpr const char* mimeType = "x-scheme-handler/orvalis";
    // The entry a package installs.
    static constexpr const char* installedId = "com.tolvanero.Orvalis.desktop";
    // The hidden entry written for a binary no installed entry starts.
    static constexpr const char* localId = "com.tolvanero.Orvalis.Links.desktop";

    struct Desktop {
        // $XDG_DATA_HOME, then $XDG_DATA_DIRS: their applications/ folders hold the entries.
        QString dataHome;
        QStringList dataDirs;
        QStringList searchPath; // PATH, for entries that name a bare program
        // The desktop id of the scheme's default handler, empty when none (xdg-mime query).
        std::function<QString()> queryDefault;
        // Makes `id` the scheme's default handler for this user (xdg-mime default).
        std::function<bool(const QString& id)> setDefault;
    };

    enum class Outcome { alreadyHandled, pointedAtInstalled, wroteOwnEntry, failed };

    // This user's desktop: the XDG folders and PATH of this process, and xdg-mime.
    static Desktop currentDesktop();

    // Makes the scheme's default handler start `program` (a canonical path).
    static Outcome ensure(const QString& program, const Desktop& desktop);

    // The hidden entry that hands links to `program`.
    static QByteArray entryText(const QString& program);
    // `path` as one word of an Exec= value: as it is when it holds none of the characters the
    // format reserves, else double-quoted with them escaped; none for a path no entry can hold
    // (a line break).
    static std::optional<QString> quotedForExec(const QString& path);

private:
    // The canonical program the entry `id` starts, looked up in the applications folders in
    // order; empty when it is missing or starts nothing that exists.
    static QString programOf(const QString& id, const QStringList& applicationFolders,
                             const QStringList& searchPath);
};

} // namespace orvalis

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace orvalis {

// Whom the entries of a startup folder start for: the user, every user, or the machine.
enum class StartupScope { user, allUsers, system };

// How the files of a startup folder are written and which manager runs them.
enum class StartupFormat {
    autostartEntry, // XDG autostart entries ("*.desktop"), run by the user's session
    systemdUnit,    // systemd service units ("*.service")
};

struct StartupFolder {
    QString path;
    StartupScope scope = StartupScope::user;
    StartupFormat format = StartupFormat::autostartEntry;

    bool operator==(const StartupFolder&) const = default;
};

// What one startup file says, whatever its format.
struct StartupEntry {
    // The name its manager knows the job by.
    QString label;
    // The executable it starts, as written in the file; absent when it names none.
    std::optional<QString> program;
    // Whether it starts with the session or the machine, and whether its manager restarts it.
    bool runsAtLoad = false;
    bool keepAlive = false;

    bool operator==(const StartupEntry&) const = default;
};

// What the startup-item scanner reaches outside the process: the startup folders and their
// files, and the session and service managers that run them. Startup folders can be written
// by other programs, so their files are read defensively.
class StartupSources {
public:
    // Turns the files of one scan or removal into entries. What an entry says can depend on
    // other files of its manager (a unit is enabled by a link in a *.wants folder); the reader
    // gathers those once, when it is made.
    class EntryReader {
    public:
        virtual ~EntryReader() = default;
        // The entry of the file `name` of a folder whose contents are `bytes`; absent when the
        // file is no entry of the folder's format.
        virtual std::optional<StartupEntry> entry(const StartupFolder& folder, const QString& name,
                                                  QByteArrayView bytes) const = 0;
    };

    // Whether the manager of a folder has the job of the entry with this label loaded.
    using LoadedJobs = std::function<bool(const StartupFolder& folder, const QString& label)>;

    // The largest file read; a larger one is no entry.
    static constexpr qsizetype maximumFileBytes = 1024 * 1024;

    virtual ~StartupSources() = default;

    // This machine's startup folders, in scan order.
    virtual QList<StartupFolder> folders() = 0;

    // The entry names of a folder in the order the file system returns them, without "." and
    // ".."; empty when the folder is missing or cannot be listed.
    virtual QStringList entryNames(const QString& folder) = 0;
    // The whole file when it is a regular file of at most maximumFileBytes; absent otherwise
    // (missing, unreadable, a directory, FIFO, socket or device, or too large). Never waits on
    // a FIFO or a device that carries an expected name. A symbolic link is followed and its
    // target checked the same way.
    virtual std::optional<QByteArray> readFile(const QString& path) = 0;

    // Asks the managers of the folders which jobs they have loaded: one bounded query per
    // manager. A scan asks before it reads any file.
    virtual LoadedJobs loadedJobs(const QList<StartupFolder>& folders) = 0;
    virtual std::unique_ptr<EntryReader> entryReader(const QList<StartupFolder>& folders) = 0;
    // Stops the job of an entry of the user's own before its file goes; bounded, and its
    // result is ignored.
    virtual void stopUserJob(const StartupFolder& folder, const QString& name) = 0;

    // Moves a file (or the link itself, for a symbolic link) to the user's Trash.
    virtual bool moveToTrash(const QString& path) = 0;
};

} // namespace orvalis

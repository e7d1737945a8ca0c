/*
 * Gives the startup-entry machinery its Linux sources: the user and system-wide autostart folders,
 * the systemd user and system unit folders, directory listing, size-limited file reading and
 * systemctl calls. loadedJobs calls systemctl list-units once for each systemd manager the folders
 * need. It returns a closure that checks whether an entry's unit is loaded. entryReader first
 * collects, for each manager, the units linked from .wants folders. It hands them to
 * UnitEntryReader, which parses each file by its folder's format. stopUserJob disables a user unit
 * and stops it at once.
 */
#include "platform/linux/startup/LinuxStartupSources.h"

#include "platform/linux/freedesktop/DesktopEntryFile.h"
#include "platform/linux/startup/StartupEntryFormats.h"
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <dirent.h>

namespace orvalis {

namespace {

const QString systemctlPath = QStringLiteral("/usr/bin/systemctl");

// The systemd instance that runs the entries of a folder: the user's (autostart entries and
// user units) or the system's.
enum class Manager { user, system };

// Only system-scope unit folders belong to the system manager; autostart entries and the units of
// /etc/systemd/user run under the user's manager.
Manager managerOf(const StartupFolder& folder)
{
    return folder.format == StartupFormat::systemdUnit && folder.scope == StartupScope::system ? Manager::system
                                                                                               : Manager::user;
}

QString below(const QString& root, QLatin1StringView path)
{
    // cleanPath collapses the doubled slash, so root "/" gives "/etc/xdg/autostart"; an empty root
    // gives the same.
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

QStringList listUnitsArguments(Manager manager)
{
    QStringList arguments{QStringLiteral("list-units"), QStringLiteral("--type=service"), QStringLiteral("--all"),
                          QStringLiteral("--plain"), QStringLiteral("--no-legend")};
    // --user goes first so that it precedes the list-units command.
    if (manager == Manager::user) arguments.prepend(QStringLiteral("--user"));
    return arguments;
}

class UnitEntryReader final : public StartupSources::EntryReader {
public:
    explicit UnitEntryReader(QMap<Manager, QSet<QString>> enabled) : enabled_(std::move(enabled)) {}

    std::optional<StartupEntry> entry(const StartupFolder& folder, const QString& name,
                                      QByteArrayView bytes) const override
    {
        switch (folder.format) {
        case StartupFormat::autostartEntry: return StartupEntryFormats::fromDesktopEntry(bytes, name);
        case StartupFormat::systemdUnit:
            // A manager with no scanned unit folders gets an empty enabled set.
            return StartupEntryFormats::fromSystemdUnit(bytes, name, enabled_.value(managerOf(folder)));
        }
        // Reached only for a format value outside the handled cases.
        return std::nullopt;
    }

private:
    QMap<Manager, QSet<QString>> enabled_;
};

} // namespace

LinuxStartupSources::LinuxStartupSources(QString configHome, QString root, CommandRunner& runner)
    : configHome_(std::move(configHome)), root_(std::move(root)), runner_(runner)
{
}

QList<StartupFolder> LinuxStartupSources::folders()
{
    using Scope = StartupScope;
    // An empty configHome_ falls back to the platform's config home.
    const QString configHome = configHome_.isEmpty() ? Paths::configHome() : configHome_;
    return {
        {below(configHome, QLatin1StringView("autostart")), Scope::user, StartupFormat::autostartEntry},
        {below(configHome, QLatin1StringView("systemd/user")), Scope::user, StartupFormat::systemdUnit},
        {below(root_, QLatin1StringView("etc/xdg/autostart")), Scope::allUsers, StartupFormat::autostartEntry},
        {below(root_, QLatin1StringView("etc/systemd/user")), Scope::allUsers, StartupFormat::systemdUnit},
        {below(root_, QLatin1StringView("etc/systemd/system")), Scope::system, StartupFormat::systemdUnit},
    };
}

QStringList LinuxStartupSources::entryNames(const QString& folder)
{
    QStringList names;
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory) return names;
    while (const dirent* entry = ::readdir(directory)) {
        const char* name = entry->d_name;
        // Skips "." and ".."; names come in readdir order, unsorted.
        if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0')) continue;
        names.append(QFile::decodeName(name));
    }
    ::closedir(directory);
    return names;
}

std::optional<QByteArray> LinuxStartupSources::readFile(const QString& path)
{
    // Files larger than maximumFileBytes are not read.
    return DesktopEntryFile::readBytes(path, maximumFileBytes);
}

StartupSources::LoadedJobs LinuxStartupSources::loadedJobs(const QList<StartupFolder>& folders)
{
    QMap<Manager, QSet<QString>> listed;
    for (const StartupFolder& folder : folders) {
        const Manager manager = managerOf(folder);
        // Several folders of one manager share one systemctl call.
        if (listed.contains(manager)) continue;
        listed.insert(manager, StartupEntryFormats::listedUnits(
                                   runner_.run(systemctlPath, listUnitsArguments(manager), commandTimeoutSeconds)));
    }
    // The map is captured by value, so the returned check stays valid after this call returns.
    return [listed](const StartupFolder& folder, const QString& label) {
        // A manager never listed gives an empty set, so its entries count as not loaded.
        const QSet<QString> units = listed.value(managerOf(folder));
        // systemd runs an autostart entry as a unit generated from it.
        if (folder.format == StartupFormat::autostartEntry)
            return units.contains(StartupEntryFormats::autostartUnitName(label));
        return units.contains(label);
    };
}

std::unique_ptr<StartupSources::EntryReader> LinuxStartupSources::entryReader(const QList<StartupFolder>& folders)
{
    // Units linked from the *.wants folders of every unit folder of the same manager.
    QMap<Manager, QSet<QString>> enabled;
    for (const StartupFolder& folder : folders) {
        if (folder.format != StartupFormat::systemdUnit) continue;
        // operator[] creates the manager's set, so a unit folder with no .wants folders still gets
        // an empty entry.
        QSet<QString>& units = enabled[managerOf(folder)];
        for (const QString& name : entryNames(folder.path)) {
            // Only .wants folders directly inside a unit folder are scanned, one level deep.
            if (name.endsWith(QLatin1String(".wants")))
                StartupEntryFormats::addEnabledUnits(entryNames(folder.path + QLatin1Char('/') + name), units);
        }
    }
    return std::make_unique<UnitEntryReader>(std::move(enabled));
}

void LinuxStartupSources::stopUserJob(const StartupFolder& folder, const QString& name)
{
    // The session starts autostart entries once; there is no job to stop.
    if (folder.format != StartupFormat::systemdUnit) return;
    // "--" ends the options, so a unit name that begins with '-' is taken as a name.
    runner_.run(systemctlPath,
                {QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"), QStringLiteral("--"), name},
                commandTimeoutSeconds);
}

bool LinuxStartupSources::moveToTrash(const QString& path)
{
    return QFile::moveToTrash(path);
}

} // namespace orvalis

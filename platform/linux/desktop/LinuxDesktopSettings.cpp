/*
 * Picks the desktop's power-settings program once, at construction, by searching absolute PATH
 * folders for GNOME's or KDE's settings binary. openPowerSettings then hands the stored path and
 * panel argument to the CommandRunner's start. When neither program is found, both the query and
 * the open report false.
 */
#include "platform/linux/desktop/LinuxDesktopSettings.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace orvalis {
namespace {

struct Candidate {
    const char* program;
    const char* argument;
};

constexpr Candidate gnome{"gnome-control-center", "power"};
constexpr Candidate kde{"systemsettings", "kcm_powerdevilprofilesconfig"};

// A regular file this user may execute.
bool isExecutableFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // stat follows symlinks, so a link to an executable counts. access checks execute permission
    // for this user.
    return ::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) && ::access(name.constData(), X_OK) == 0;
}

std::optional<QString> findProgram(const QStringList& folders, const char* program)
{
    for (const QString& folder : folders) {
        // Relative entries would depend on whatever folder this program runs in.
        if (!folder.startsWith(QLatin1Char('/'))) continue;
        const QString path = folder + QLatin1Char('/') + QLatin1String(program);
        if (isExecutableFile(path)) return path;
    }
    return std::nullopt;
}

bool isKde(const QString& desktop)
{
    // Each colon-separated name is compared case-insensitively, so "kde" or "plasma:KDE" both
    // count.
    for (const QString& name : desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

LinuxDesktopSettings::LinuxDesktopSettings(const QString& searchPath, const QString& desktop, CommandRunner& runner)
    : runner_(runner), launch_(findPowerSettings(searchPath, desktop))
{
}

std::optional<LinuxDesktopSettings::Launch> LinuxDesktopSettings::findPowerSettings(const QString& searchPath,
                                                                                    const QString& desktop)
{
    const QStringList folders = searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // With "KDE" in the desktop list, KDE's program is tried before GNOME's; with "ubuntu:GNOME"
    // or an empty value, GNOME's comes first. Either may still be found.
    const Candidate order[] = {isKde(desktop) ? kde : gnome, isKde(desktop) ? gnome : kde};
    for (const Candidate& candidate : order) {
        if (const auto path = findProgram(folders, candidate.program))
            return Launch{*path, {QLatin1String(candidate.argument)}};
    }
    return std::nullopt;
}

bool LinuxDesktopSettings::openPowerSettings()
{
    if (!launch_) return false;
    // The result is the runner's own answer to the start.
    return runner_.start(launch_->program, launch_->arguments);
}

} // namespace orvalis

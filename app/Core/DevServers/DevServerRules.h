#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

namespace orvalis {

// The fixed tables and small pure rules that decide which listening processes are dev servers,
// what they are called and which project they belong to.
namespace DevServerRules {

// Executable-path prefixes of the operating system's own programs. The first group is the
// original one (kept so shared paths like /usr/libexec/ keep matching); the second is Linux's.
const QStringList& excludedPrefixes();
const QStringList& linuxExcludedPrefixes();
// Lower-cased executable names of tunnels, remote shells, VPNs, VM and container plumbing.
bool isInfrastructure(const QString& executableName);
// Runtime words, tried in order against the lower-cased process name.
const QStringList& runtimePrefixes();
// Names whose presence marks a folder as a project (".git" also marks its root), in order.
const QStringList& projectMarkers();

// Whether an executable path is skipped before anything else is read: inside an app bundle
// (except a framework interpreter), under a system prefix, or an infrastructure program. An
// empty path (unreadable) is never excluded.
bool isExcludedExecutable(const QString& executablePath);

// The runtime word for a process name ("Python3.12" gives "python"), else the name as it is.
QString runtime(const QString& processName);
// Whether `name` begins with a runtime word (an interpreter, not an application).
bool isRuntimeName(const QString& processName);

// The last path component ("" for "" and "/").
QString lastPathComponent(QStringView path);

struct Folders {
    QString service; // nearest folder holding a marker, else the working directory
    QString project; // nearest folder holding ".git", else `service`
    bool operator==(const Folders&) const = default;
};
// Walks from `directory` up to (not including) `home` or "/", looking for project markers.
// `directory` must lie below `home`; the walk never leaves it.
Folders projectFolders(const QString& directory, const QString& home);

// Children lists from a child → parent map, each list ascending.
QHash<int32_t, QList<int32_t>> childrenMap(const QHash<int32_t, int32_t>& parents);
// `pid` and every process below it, breadth first; a pid is visited once, so a cycle in the
// parent map ends the walk instead of looping.
QList<int32_t> descendants(int32_t pid, const QHash<int32_t, QList<int32_t>>& children);

} // namespace DevServerRules
} // namespace orvalis

/*
 * Holds the tables and small rules the scanner uses to pick dev servers among listening processes,
 * name their runtime and group them by project. Exclusion by executable path comes first: app
 * bundles, system prefixes, then infrastructure names. projectFolders walks up the file system
 * looking for marker files, and is the one function here that reads the disk. childrenMap and
 * descendants turn a child-to-parent map into the process trees whose usage the scanner sums. Each
 * table is built on first use and shared for the run.
 */
#include "app/Core/DevServers/DevServerRules.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace orvalis::DevServerRules {

const QStringList& excludedPrefixes()
{
    // Each prefix ends in "/", so a folder such as /SystemX does not match.
    static const QStringList prefixes{"/System/", "/usr/libexec/", "/usr/sbin/", "/Library/Apple/"};
    return prefixes;
}

const QStringList& linuxExcludedPrefixes()
{
    static const QStringList prefixes{"/usr/sbin/", "/sbin/", "/usr/libexec/", "/usr/lib/systemd/", "/lib/systemd/"};
    return prefixes;
}

bool isInfrastructure(const QString& executableName)
{
    static const QSet<QString> names{
        "ssh", "sshd", "ssh-agent", "autossh", "mosh-server", "limactl", "lima", "colima",
        "qemu-system-aarch64", "qemu-system-x86_64", "vfkit", "krunkit", "gvproxy", "socket_vmnet",
        "vpnkit", "com.docker.backend", "com.docker.vpnkit", "orbstack", "orbstack-helper", "tailscaled",
        "cloudflared", "ngrok", "frpc", "wireguard-go", "openvpn", "tor", "privoxy",
        // Linux container plumbing that forwards or publishes ports for others.
        "dockerd", "docker-proxy", "containerd", "rootlesskit", "slirp4netns", "pasta"};
    // Matched against the lower-cased last path component only, so the folder the program lives in
    // does not matter.
    return names.contains(executableName);
}

const QStringList& runtimePrefixes()
{
    // The first prefix that matches wins, and each is a prefix test: "nodemon" gives "node",
    // "Python3.12" gives "python".
    static const QStringList prefixes{"node", "bun",  "deno",     "python", "ruby",  "java",  "php",
                                      "beam", "dotnet", "postgres", "redis", "mysqld", "docker"};
    return prefixes;
}

const QStringList& projectMarkers()
{
    static const QStringList markers{".git",   "package.json", "pyproject.toml", "requirements.txt", "go.mod",
                                     "Cargo.toml", "Gemfile", "composer.json", "deno.json", "mix.exs"};
    return markers;
}

bool isExcludedExecutable(const QString& executablePath)
{
    // ".app/" marks a macOS bundle; a path inside Python.app/Contents/MacOS/ is an interpreter and
    // passes on.
    if (executablePath.contains(QLatin1String(".app/"))
        && !executablePath.contains(QLatin1String("/Python.app/Contents/MacOS/")))
        return true;
    const auto hasPrefix = [&](const QStringList& prefixes) {
        return std::any_of(prefixes.cbegin(), prefixes.cend(),
                           [&](const QString& prefix) { return executablePath.startsWith(prefix); });
    };
    if (hasPrefix(excludedPrefixes()) || hasPrefix(linuxExcludedPrefixes())) return true;
    const QString name = lastPathComponent(executablePath).toLower();
    // An empty path gives an empty name, which skips the lookup so an unreadable executable stays
    // in.
    return !name.isEmpty() && isInfrastructure(name);
}

static const QString* runtimePrefixOf(const QString& processName)
{
    const QString lower = processName.toLower();
    for (const QString& prefix : runtimePrefixes())
        if (lower.startsWith(prefix)) return &prefix;
    return nullptr;
}

QString runtime(const QString& processName)
{
    const QString* prefix = runtimePrefixOf(processName);
    return prefix ? *prefix : processName;
}

bool isRuntimeName(const QString& processName)
{
    return runtimePrefixOf(processName) != nullptr;
}

QString lastPathComponent(QStringView path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toString();
}

Folders projectFolders(const QString& directory, const QString& home)
{
    QString service;
    QString project;
    QString folder = directory;
    // Home itself and "/" are never searched, so markers there make no project.
    while (!folder.isEmpty() && folder != QLatin1String("/") && folder != home) {
        bool anyMarker = false;
        bool repository = false;
        // Any marker makes this folder a service candidate; ".git" also makes it the project root.
        for (const QString& marker : projectMarkers()) {
            if (!QFileInfo::exists(folder + QLatin1Char('/') + marker)) continue;
            anyMarker = true;
            if (marker == QLatin1String(".git")) repository = true;
        }
        // Only the nearest marked folder becomes the service; the walk goes on looking for a
        // repository.
        if (service.isEmpty() && anyMarker) service = folder;
        // With package.json in /h/repo/web and .git in /h/repo, a start at /h/repo/web/src gives
        // service /h/repo/web and project /h/repo.
        if (repository) {
            project = folder;
            break;
        }
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        // No slash, or one only at index 0, leaves "/", which ends the loop.
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    }
    // No marker found: the working directory serves as both service and project.
    if (service.isEmpty()) service = directory;
    if (project.isEmpty()) project = service;
    return {service, project};
}

QHash<int32_t, QList<int32_t>> childrenMap(const QHash<int32_t, int32_t>& parents)
{
    QHash<int32_t, QList<int32_t>> children;
    // A pid whose parent has no entry of its own still appears as that parent's child.
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) children[it.value()].append(it.key());
    // Sorted so descendants visits children in pid order, whatever the hash order.
    for (QList<int32_t>& list : children) std::sort(list.begin(), list.end());
    return children;
}

QList<int32_t> descendants(int32_t pid, const QHash<int32_t, QList<int32_t>>& children)
{
    QList<int32_t> tree{pid};
    QSet<int32_t> seen{pid};
    // tree doubles as the queue: `next` walks it while children are appended behind, giving
    // breadth-first order.
    for (qsizetype next = 0; next < tree.size(); ++next) {
        const auto found = children.constFind(tree.at(next));
        if (found == children.cend()) continue;
        for (const int32_t child : *found)
            if (!seen.contains(child)) {
                seen.insert(child);
                tree.append(child);
            }
    }
    return tree;
}

} // namespace orvalis::DevServerRules

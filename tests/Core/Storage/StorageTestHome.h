#pragma once

#include "app/Core/Storage/StorageEnvironment.h"
#include "platform/fake/FakeClock.h"
#include "app/Core/Storage/StorageScan.h"
#include "platform/linux/storage/LinuxFileTree.h"
#include "platform/linux/storage/LinuxTrashCan.h"

#include <QByteArray>
#include <QHash>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orvalis::test {

// The file tree of this machine with birth times taken from a table: tests cannot set a
// file's birth time, so they name the "added" date of the files that need one.
class BirthTimeFileTree final : public FileTree {
public:
    QHash<QByteArray, Date> born;
    // Reports no birth time for other files, as file systems without one do.
    bool dropOtherBirthTimes = true;
    // Folders reported as mount points: tests cannot mount a drive without root.
    QSet<QByteArray> mountRoots;

    std::optional<FileStat> stat(const QByteArray& path) const override { return adjusted(path, real_.stat(path)); }
    std::optional<QList<DirectoryEntry>> list(const QByteArray& path) const override
    {
        auto entries = real_.list(path);
        if (entries)
            for (DirectoryEntry& entry : *entries) entry.stat = *adjusted(path + '/' + entry.name, entry.stat);
        return entries;
    }
    void walk(const QByteArray& root, const Visitor& visitor, std::stop_token stop) const override
    {
        real_.walk(
            root,
            [&](const WalkEntry& entry) {
                const std::optional<FileStat> stat =
                    adjusted(QByteArray(entry.path.data(), qsizetype(entry.path.size())), entry.stat);
                return visitor(WalkEntry{entry.path, entry.name, entry.depth, *stat});
            },
            stop);
    }
    std::optional<QByteArray> resolve(const QByteArray& path) const override { return real_.resolve(path); }
    bool isExecutableFile(const QByteArray& path) const override { return real_.isExecutableFile(path); }

private:
    std::optional<FileStat> adjusted(const QByteArray& path, std::optional<FileStat> stat) const
    {
        if (!stat) return stat;
        if (auto it = born.constFind(path); it != born.constEnd()) stat->born = *it;
        else if (dropOtherBirthTimes) stat->born.reset();
        if (mountRoots.contains(path)) stat->mountRoot = true;
        return stat;
    }

    LinuxFileTree real_;
};

// What du says a file or tree occupies on disk, in bytes: the independent measure the cleaner's
// figures are held to.
inline qint64 diskUsage(const QByteArray& path)
{
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), QStringLiteral("--"), QFile::decodeName(path)});
    if (!du.waitForFinished(60'000) || du.exitCode() != 0) return -1;
    return du.readAllStandardOutput().split('\t').constFirst().toLongLong();
}

// Sets environment variables for one test and puts the old values back after it; an absent
// value unsets the variable.
class ScopedVariables {
public:
    using Values = QList<std::pair<const char*, std::optional<QByteArray>>>;

    explicit ScopedVariables(const Values& values)
    {
        for (const auto& [name, value] : values) {
            saved_.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            if (value) qputenv(name, *value);
            else qunsetenv(name);
        }
    }
    ~ScopedVariables()
    {
        for (const auto& [name, value] : saved_) {
            if (value) qputenv(name, *value);
            else qunsetenv(name);
        }
    }
    ScopedVariables(const ScopedVariables&) = delete;
    ScopedVariables& operator=(const ScopedVariables&) = delete;

private:
    Values saved_;
};

// A temporary home with the Linux layout, a scripted command runner that records its calls and
// a fake clock. Dates are set after the tree is built, deepest entries first.
struct StorageTestHome {
    struct Call {
        QString program;
        QStringList arguments;
    };

    QTemporaryDir root;
    QByteArray home = root.path().toUtf8() + "/home";
    FakeClock clock{Date::fromSecondsSince1970(1'700'000'000)};
    BirthTimeFileTree files;
    QHash<QString, QString> outputs; // program + " " + arguments joined by spaces → output
    QList<Call> calls;

    StorageTestHome() { ::mkdir(home.constData(), 0700); }

    QByteArray path(const QByteArray& relative) const { return home + '/' + relative; }

    void makeFolder(const QByteArray& relative) const { makeFolders(path(relative)); }

    static void makeFolders(const QByteArray& absolute)
    {
        for (qsizetype slash = 1; slash > 0; slash = absolute.indexOf('/', slash + 1))
            ::mkdir(absolute.first(slash).constData(), 0700);
        ::mkdir(absolute.constData(), 0700);
    }

    // A file of `bytes` written bytes (so they are allocated), creating its folders.
    void write(const QByteArray& relative, qint64 bytes = 4096) const { writeAbsolute(path(relative), bytes); }

    static void writeAbsolute(const QByteArray& file, qint64 bytes)
    {
        makeFolders(file.first(file.lastIndexOf('/')));
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << file.constData();
        const QByteArray chunk(64 * 1024, 'x');
        for (qint64 left = bytes; left > 0; left -= chunk.size())
            ASSERT_GT(::write(fd, chunk.constData(), size_t(std::min<qint64>(left, chunk.size()))), 0);
        ::close(fd);
    }

    void symlink(const QByteArray& target, const QByteArray& relativeLink) const
    {
        makeFolders(parentOf(path(relativeLink)));
        ASSERT_EQ(::symlink(target.constData(), path(relativeLink).constData()), 0);
    }

    // Sets the modification time of an entry (not following a link) to `daysAgo` before now.
    void age(const QByteArray& relative, double daysAgo) const { ageAbsolute(path(relative), daysAgo); }

    void ageAbsolute(const QByteArray& file, double daysAgo) const
    {
        const double when = clock.now().secondsSince1970 - daysAgo * 86'400;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(when);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, AT_SYMLINK_NOFOLLOW), 0) << file.constData();
    }

    // Ages every entry below `relative` and the folder itself, deepest first, so a child's
    // change does not move its folder's date afterwards.
    void ageTree(const QByteArray& relative, double daysAgo) const
    {
        LinuxFileTree tree;
        QByteArrayList found;
        tree.walk(path(relative), [&](const WalkEntry& entry) {
            found.prepend(QByteArray(entry.path.data(), qsizetype(entry.path.size())));
            return WalkStep::descend;
        }, {});
        std::sort(found.begin(), found.end(), [](const QByteArray& a, const QByteArray& b) { return a.count('/') > b.count('/'); });
        for (const QByteArray& entry : found) ageAbsolute(entry, daysAgo);
        age(relative, daysAgo);
    }

    // Sets an entry's modification time `seconds` before the real present (not the fake clock):
    // for what the system itself compares against the wall clock.
    static void touchAgo(const QByteArray& file, qint64 seconds)
    {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - time_t(seconds);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, AT_SYMLINK_NOFOLLOW), 0) << file.constData();
    }

    static QByteArray parentOf(const QByteArray& file) { return file.first(file.lastIndexOf('/')); }

    StorageEnvironment environment()
    {
        UserFolders folders;
        folders.home = home;
        folders.dataHome = home + "/.local/share";
        folders.cacheHome = home + "/.cache";
        folders.downloads = home + "/Downloads";
        folders.userId = ::getuid();
        return environment(folders);
    }

    StorageEnvironment environment(const UserFolders& folders)
    {
        StorageEnvironment environment;
        environment.places = StoragePlaces::linuxLayout(folders);
        environment.places.homebrewExecutables = {home + "/bin/brew"};
        environment.places.dockerExecutables = {home + "/bin/docker"};
        environment.files = &files;
        environment.clock = &clock;
        environment.userId = folders.userId;
        environment.run = [this](const QString& program, const QStringList& arguments, double) {
            calls.append({program, arguments});
            return outputs.value(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        };
        return environment;
    }

    // An executable stand-in for a tool under home/bin.
    void installTool(const QByteArray& name) const
    {
        write("bin/" + name, 16);
        ::chmod(path("bin/" + name).constData(), 0755);
    }

    QString tool(const QByteArray& name) const { return QString::fromUtf8(path("bin/" + name)); }
};

// A temporary home whose Trash is the real freedesktop Trash below its data folder.
struct TrashHome : StorageTestHome {
    LinuxTrashCan trash{home + "/.local/share/Trash", ::getuid()};

    StorageEnvironment cleaning()
    {
        StorageEnvironment result = environment();
        result.trash = &trash;
        return result;
    }

    QByteArray trashed(const QByteArray& name) const { return path(".local/share/Trash/files/" + name); }
    QByteArray record(const QByteArray& name) const
    {
        QFile file(QString::fromUtf8(path(".local/share/Trash/info/" + name + ".trashinfo")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool exists(const QByteArray& absolute) { return LinuxFileTree().stat(absolute).has_value(); }

    // The item a scan would have made of a path now.
    StorageItem itemOf(const QByteArray& absolute, StorageKind kind = StorageKind::npm)
    {
        return *StorageScan::fileItem(kind, absolute, QStringLiteral("item"), {}, {}, environment());
    }
};

} // namespace orvalis::test

/*
 * Gives the Linux startup tests a temporary root to write files and links into, and builds the
 * StartupEnvironment the scanner needs from it. The runner and the sources both keep a reference
 * back to the tree, and record what they receive in its calls and trashed lists. Members are
 * declared, and so constructed, before anything that uses them: root comes before sources, which
 * passes root.path() and the runner to LinuxStartupSources. Scripted outputs may be added at any
 * time before a scan, because the runner reads them only when a command runs.
 */
#pragma once

#include "app/Core/Startup/StartupEnvironment.h"
#include "platform/linux/startup/LinuxStartupSources.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis::test {

// A temporary root with the Linux startup folders (the user's below home/.config), read by the
// real Linux sources. Commands go to a scripted runner that records its calls; the Trash
// records what it was given.
struct LinuxStartupTree {
    struct Call {
        QString program;
        QStringList arguments;
    };

    class ScriptedRunner final : public CommandRunner {
    public:
        explicit ScriptedRunner(LinuxStartupTree& tree) : tree_(tree) {}
        // Records every call, then answers with the output scripted under "program arg1 arg2 …". A
        // command with nothing scripted gets an empty string. The timeout argument is ignored.
        QString run(const QString& program, const QStringList& arguments, double) override
        {
            tree_.calls.append({program, arguments});
            return tree_.outputs.value(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        }
        // Never launches anything and always reports failure.
        bool start(const QString&, const QStringList&) override { return false; }

    private:
        LinuxStartupTree& tree_;
    };

    class Sources final : public LinuxStartupSources {
    public:
        // The user's config folder is root/home/.config, and the system folders are found below
        // root.
        Sources(LinuxStartupTree& tree, const QString& root)
            : LinuxStartupSources(root + QStringLiteral("/home/.config"), root, tree.runner), tree_(tree)
        {
        }
        // Records the path and reports success without touching the file, so the test can still
        // read it.
        bool moveToTrash(const QString& path) override
        {
            tree_.trashed.append(path);
            return true;
        }

    private:
        LinuxStartupTree& tree_;
    };

    QTemporaryDir root;
    QHash<QString, QString> outputs; // program + " " + arguments joined by spaces → output
    QList<Call> calls;
    QStringList trashed;
    // Declared after the fields it records into, and before sources, which needs it.
    ScriptedRunner runner{*this};
    Sources sources{*this, root.path()};

    QString path(const QString& relative) const { return root.path() + QLatin1Char('/') + relative; }

    // Creates any missing parent folders first, so tests can write deep paths such as
    // home/.config/systemd/user/x.service in one call.
    void write(const QString& relative, const QByteArray& bytes) const
    {
        const QString file = path(relative);
        QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/'))));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(file);
        out.write(bytes);
    }

    // The target is used as given, so it may be a tree path or an absolute path such as /dev/null.
    // Only the link's own location is relative to the root.
    void link(const QString& target, const QString& relativeLink) const
    {
        const QString file = path(relativeLink);
        QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/'))));
        ASSERT_TRUE(QFile::link(target, file));
    }

    // The search path holds only root/bin, which the tests never create.
    StartupEnvironment environment(QList<StartupFolder> folders)
    {
        StartupEnvironment environment;
        environment.folders = std::move(folders);
        environment.sources = &sources;
        environment.searchPath = {path(QStringLiteral("bin"))};
        return environment;
    }

    StartupEnvironment linuxEnvironment() { return environment(sources.folders()); }
};

// Returns the first item with that label, or nullptr if none matches. The pointer points into
// items and is valid only while that list lives unchanged.
inline const StartupItem* findItem(const QList<StartupItem>& items, const QString& label)
{
    for (const StartupItem& item : items)
        if (item.label == label) return &item;
    return nullptr;
}

} // namespace orvalis::test

#pragma once

#include "app/Core/Startup/StartupEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis::test {

// A temporary root with startup folders, a scripted command runner that records its calls,
// and a Trash that records what it was given.
struct StartupTestTree {
    struct Call {
        QString program;
        QStringList arguments;
    };

    QTemporaryDir root;
    QHash<QString, QString> outputs; // program + " " + arguments joined by spaces → output
    QList<Call> calls;
    QStringList trashed;

    QString path(const QString& relative) const { return root.path() + QLatin1Char('/') + relative; }

    void write(const QString& relative, const QByteArray& bytes) const
    {
        const QString file = path(relative);
        QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/'))));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(file);
        out.write(bytes);
    }

    void link(const QString& target, const QString& relativeLink) const
    {
        const QString file = path(relativeLink);
        QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/'))));
        ASSERT_TRUE(QFile::link(target, file));
    }

    StartupEnvironment environment(QList<StartupFolder> folders)
    {
        StartupEnvironment environment;
        environment.folders = std::move(folders);
        environment.run = [this](const QString& program, const QStringList& arguments, double) {
            calls.append({program, arguments});
            return outputs.value(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        };
        environment.moveToTrash = [this](const QString& file) {
            trashed.append(file);
            return true;
        };
        environment.userId = 501;
        environment.searchPath = {path(QStringLiteral("bin"))};
        return environment;
    }

    StartupEnvironment launchEnvironment()
    {
        return environment(StartupEnvironment::launchFolders(path(QStringLiteral("home")), root.path()));
    }
    StartupEnvironment linuxEnvironment()
    {
        return environment(StartupEnvironment::linuxFolders(path(QStringLiteral("home/.config")), root.path()));
    }
};

inline const StartupItem* findItem(const QList<StartupItem>& items, const QString& label)
{
    for (const StartupItem& item : items)
        if (item.label == label) return &item;
    return nullptr;
}

} // namespace orvalis::test

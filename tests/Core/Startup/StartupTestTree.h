#pragma once

#include "app/Core/Startup/StartupEnvironment.h"
#include "platform/fake/startup/FakeStartupSources.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace orvalis::test {

// Startup folders held in memory below a made-up root: the user's autostart entries and units,
// every user's units and the system's. What each file says is scripted; the sources record
// what was stopped and trashed.
struct StartupTestTree {
    FakeStartupSources sources;

    static QString path(const QString& relative) { return QStringLiteral("/tree/") + relative; }

    void write(const QString& relative, const QByteArray& bytes) { sources.write(path(relative), bytes); }

    // A file of a startup folder that reads as `entry`.
    void entry(const QString& relative, const StartupEntry& entry)
    {
        write(relative, "entry");
        sources.entries.insert(path(relative), entry);
    }

    static QList<StartupFolder> folders()
    {
        return {
            {path(QStringLiteral("autostart")), StartupScope::user, StartupFormat::autostartEntry},
            {path(QStringLiteral("user-units")), StartupScope::user, StartupFormat::systemdUnit},
            {path(QStringLiteral("shared-units")), StartupScope::allUsers, StartupFormat::systemdUnit},
            {path(QStringLiteral("system-units")), StartupScope::system, StartupFormat::systemdUnit},
        };
    }

    StartupEnvironment environment(QList<StartupFolder> folders = StartupTestTree::folders())
    {
        StartupEnvironment environment;
        environment.folders = std::move(folders);
        environment.sources = &sources;
        environment.exists = [this](const QString& file) { return sources.exists(file); };
        environment.searchPath = {path(QStringLiteral("bin"))};
        return environment;
    }
};

inline const StartupItem* findItem(const QList<StartupItem>& items, const QString& label)
{
    for (const StartupItem& item : items)
        if (item.label == label) return &item;
    return nullptr;
}

} // namespace orvalis::test

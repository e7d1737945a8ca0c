#pragma once

#include "app/Core/Startup/StartupEnvironment.h"
#include "platform/fake/startup/FakeStartupSources.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace orvalis::test {

// Startup folders held in memory below a made-up root, with a scripted command runner that
// records its calls; the sources record what was stopped and trashed.
struct StartupTestTree {
    struct Call {
        QString program;
        QStringList arguments;
    };

    FakeStartupSources sources;
    QHash<QString, QString> outputs; // program + " " + arguments joined by spaces → output
    QList<Call> calls;

    static QString path(const QString& relative) { return QStringLiteral("/tree/") + relative; }

    void write(const QString& relative, const QByteArray& bytes) { sources.write(path(relative), bytes); }

    StartupEnvironment environment(QList<StartupFolder> folders)
    {
        StartupEnvironment environment;
        environment.folders = std::move(folders);
        environment.sources = &sources;
        environment.run = [this](const QString& program, const QStringList& arguments, double) {
            calls.append({program, arguments});
            return outputs.value(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        };
        environment.exists = [this](const QString& file) { return sources.exists(file); };
        environment.searchPath = {path(QStringLiteral("bin"))};
        return environment;
    }

    StartupEnvironment launchEnvironment()
    {
        return environment(StartupEnvironment::launchFolders(path(QStringLiteral("home")), path(QString())));
    }
};

inline const StartupItem* findItem(const QList<StartupItem>& items, const QString& label)
{
    for (const StartupItem& item : items)
        if (item.label == label) return &item;
    return nullptr;
}

} // namespace orvalis::test

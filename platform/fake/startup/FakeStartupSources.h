#pragma once

#include "platform/StartupSources.h"

#include <QMap>
#include <QSet>

namespace orvalis {

// Startup sources over files held in memory. What a file says is scripted by path; the
// managers have the labels in `loaded` loaded. Removals are recorded.
class FakeStartupSources final : public StartupSources {
public:
    struct Stop {
        QString folder;
        QString name;
        bool operator==(const Stop&) const = default;
    };

    QList<StartupFolder> machineFolders;
    QMap<QString, QByteArray> files;               // absolute path → contents
    QMap<QString, StartupEntry> entries;           // absolute path → what the file says
    QSet<QString> loaded;

    int loadedQueries = 0;
    QList<Stop> stopped;
    QStringList trashed;

    void write(const QString& path, const QByteArray& bytes) { files.insert(path, bytes); }
    // Whether a file lies at the path or below it.
    bool exists(const QString& path) const;

    QList<StartupFolder> folders() override { return machineFolders; }
    QStringList entryNames(const QString& folder) override;
    std::optional<QByteArray> readFile(const QString& path) override;
    LoadedJobs loadedJobs(const QList<StartupFolder>& folders) override;
    std::unique_ptr<EntryReader> entryReader(const QList<StartupFolder>& folders) override;
    void stopUserJob(const StartupFolder& folder, const QString& name) override;
    bool moveToTrash(const QString& path) override;
};

} // namespace orvalis

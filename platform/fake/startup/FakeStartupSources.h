#pragma once

#include "platform/StartupSources.h"

#include <QMap>
#include <QSet>

namespace orvalis {

// Startup sources over files held in memory. Entries of every format but launch jobs are
// scripted as launch-job keys by path; their managers have the labels in `loaded` loaded.
// Removals are recorded.
class FakeStartupSources final : public StartupSources {
public:
    struct Stop {
        QString folder;
        QString name;
        bool operator==(const Stop&) const = default;
    };

    QList<StartupFolder> machineFolders;
    QMap<QString, QByteArray> files;               // absolute path → contents
    QMap<QString, PropertyDictionary> entryKeys;   // absolute path → keys (not launch jobs)
    QSet<QString> loaded;
    unsigned userId = 501;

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
    unsigned realUserId() override { return userId; }
};

} // namespace orvalis

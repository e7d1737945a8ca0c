/*
 * Serves startup folders and files from the in-memory map in FakeStartupSources and finds a
 * folder's children by key prefix. What an entry says comes from the scripted entries map, keyed
 * by absolute path. Loaded jobs come from the labels in `loaded`. Stopping a job or moving a file
 * to the trash only appends to the record lists.
 */
#include "platform/fake/startup/FakeStartupSources.h"

namespace orvalis {

namespace {

class ScriptedEntryReader final : public StartupSources::EntryReader {
public:
    explicit ScriptedEntryReader(QMap<QString, StartupEntry> entries) : entries_(std::move(entries)) {}

    std::optional<StartupEntry> entry(const StartupFolder& folder, const QString& name, QByteArrayView) const override
    {
        // The key is folder path plus "/" plus name, so an entry scripted under "/L/a.plist" is
        // found for folder "/L" and name "a.plist"; the file bytes are ignored.
        const auto found = entries_.constFind(folder.path + QLatin1Char('/') + name);
        if (found == entries_.cend()) return std::nullopt;
        return *found;
    }

private:
    QMap<QString, StartupEntry> entries_;
};

} // namespace

bool FakeStartupSources::exists(const QString& path) const
{
    const auto next = files.lowerBound(path);
    return next != files.cend() && (next.key() == path || next.key().startsWith(path + QLatin1Char('/')));
}

QStringList FakeStartupSources::entryNames(const QString& folder)
{
    QStringList names;
    const QString prefix = folder + QLatin1Char('/');
    // Keys sharing the prefix sit together in the sorted map, so the walk stops at the first key
    // without it.
    for (auto it = files.lowerBound(prefix); it != files.cend() && it.key().startsWith(prefix); ++it) {
        // Keeps the first path component below the folder, so "/L/sub/x" and "/L/sub/y" both give
        // "sub", listed once.
        const QString name = it.key().mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
        if (!names.contains(name)) names.append(name);
    }
    return names;
}

std::optional<QByteArray> FakeStartupSources::readFile(const QString& path)
{
    const auto found = files.constFind(path);
    // A file over maximumFileBytes reads as absent, the same as a missing file.
    if (found == files.cend() || found->size() > maximumFileBytes) return std::nullopt;
    return *found;
}

StartupSources::LoadedJobs FakeStartupSources::loadedJobs(const QList<StartupFolder>&)
{
    ++loadedQueries;
    // The labels are copied when the query is made, so later changes to `loaded` do not reach a
    // predicate already handed out. The folder argument is ignored.
    return [labels = loaded](const StartupFolder&, const QString& label) { return labels.contains(label); };
}

std::unique_ptr<StartupSources::EntryReader> FakeStartupSources::entryReader(const QList<StartupFolder>&)
{
    // Each reader gets its own copy of entries when it is created.
    return std::make_unique<ScriptedEntryReader>(entries);
}

void FakeStartupSources::stopUserJob(const StartupFolder& folder, const QString& name)
{
    stopped.append({folder.path, name});
}

bool FakeStartupSources::moveToTrash(const QString& path)
{
    trashed.append(path);
    return true;
}

} // namespace orvalis

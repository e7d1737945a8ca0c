#include "app/Core/Startup/StartupScanner.h"

#include <QDir>

#include <algorithm>
#include <memory>

namespace orvalis::StartupScanner {

namespace {

// Fills an item from what one file says; the manager's list is applied by the caller.
StartupItem itemFromEntry(StartupEntry entry, const StartupFolder& folder, const QString& name)
{
    StartupItem item;
    item.label = std::move(entry.label);
    item.filePath = folder.path + QLatin1Char('/') + name;
    item.program = std::move(entry.program);
    item.keepAlive = entry.keepAlive;
    item.runsAtLoad = entry.runsAtLoad;
    item.scope = folder.scope;
    return item;
}

// Reads one file of a folder into an item, without the loaded mark; absent when the file is
// not one the folder's format accepts.
std::optional<StartupItem> readItem(const StartupEnvironment& environment, const StartupSources::EntryReader& reader,
                                    const StartupFolder& folder, const QString& name)
{
    const std::optional<QByteArray> bytes = environment.sources->readFile(folder.path + QLatin1Char('/') + name);
    if (!bytes) return std::nullopt;
    std::optional<StartupEntry> entry = reader.entry(folder, name, *bytes);
    if (!entry) return std::nullopt;
    return itemFromEntry(std::move(*entry), folder, name);
}

// Compares two texts by code point, not by UTF-16 unit.
bool precedesByCodePoint(const QList<uint>& a, const QList<uint>& b)
{
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

} // namespace

void sortItems(QList<StartupItem>& items, const StartupLeftover::FileExists& exists, const QStringList& searchPath)
{
    // The leftover test and the sort key are taken once per item: a file vanishing halfway
    // through must not make the order inconsistent.
    struct Keyed {
        bool leftover;
        QList<uint> label;
        StartupItem item;
    };
    QList<Keyed> keyed;
    keyed.reserve(items.size());
    for (StartupItem& item : items) {
        const bool leftover = StartupLeftover::isLeftover(item, exists, searchPath);
        keyed.append({leftover, item.label.normalized(QString::NormalizationForm_C).toUcs4(), std::move(item)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.leftover != b.leftover) return a.leftover;
        return precedesByCodePoint(a.label, b.label);
    });
    items.clear();
    for (Keyed& entry : keyed) items.append(std::move(entry.item));
}

QList<StartupItem> scan(const StartupEnvironment& environment)
{
    // The service managers are asked first, before any file is read.
    const StartupSources::LoadedJobs loaded = environment.sources->loadedJobs(environment.folders);
    const std::unique_ptr<StartupSources::EntryReader> reader = environment.sources->entryReader(environment.folders);
    QList<StartupItem> items;
    for (const StartupFolder& folder : environment.folders) {
        const QLatin1StringView suffix = fileSuffix(folder.format);
        for (const QString& name : environment.sources->entryNames(folder.path)) {
            if (!name.endsWith(suffix)) continue;
            std::optional<StartupItem> item = readItem(environment, *reader, folder, name);
            if (!item) continue;
            item->isLoaded = loaded && loaded(folder, item->label);
            items.append(std::move(*item));
        }
    }
    sortItems(items, environment.exists, environment.searchPath);
    return items;
}

void remove(const StartupItem& item, const StartupEnvironment& environment)
{
    if (item.scope != StartupItem::Scope::user) return;
    const QString& path = item.filePath;
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path) return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = path.left(slash);
    const QString name = path.mid(slash + 1);
    const auto folder = std::find_if(environment.folders.cbegin(), environment.folders.cend(), [&](const StartupFolder& f) {
        return f.scope == StartupItem::Scope::user && QDir::cleanPath(f.path) == folderPath;
    });
    if (folder == environment.folders.cend() || !name.endsWith(fileSuffix(folder->format))) return;

    // The file may have changed since the scan that showed it: act only on what it says now.
    StartupSources& sources = *environment.sources;
    std::optional<StartupItem> current = readItem(environment, *sources.entryReader(environment.folders), *folder, name);
    if (!current) return;
    current->isLoaded = item.isLoaded;
    if (*current != item || !StartupLeftover::isLeftover(*current, environment.exists, environment.searchPath)) return;

    sources.stopUserJob(*folder, name);
    sources.moveToTrash(path);
}

} // namespace orvalis::StartupScanner

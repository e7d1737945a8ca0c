#include "app/Core/Startup/StartupScanner.h"

#include "app/Core/Startup/PropertyListDecoder.h"

#include <QDir>

#include <algorithm>
#include <memory>

namespace orvalis::StartupScanner {

namespace {

const QString launchctlPath = QStringLiteral("/bin/launchctl");

// Which jobs are loaded: launchctl's list for launch jobs, the sources' managers for the rest.
struct LoadedSets {
    QSet<QString> launchJobs;
    StartupSources::LoadedJobs others;

    static LoadedSets query(const StartupEnvironment& environment)
    {
        LoadedSets sets;
        const bool hasLaunchJobs = std::any_of(environment.folders.cbegin(), environment.folders.cend(),
                                               [](const StartupFolder& f) { return f.format == StartupFormat::launchJob; });
        if (hasLaunchJobs)
            sets.launchJobs = loadedLabels(environment.run(launchctlPath, {QStringLiteral("list")}, commandTimeoutSeconds));
        sets.others = environment.sources->loadedJobs(environment.folders);
        return sets;
    }

    bool contains(const StartupFolder& folder, const QString& label) const
    {
        if (folder.format == StartupFormat::launchJob) return launchJobs.contains(label);
        return others && others(folder, label);
    }
};

// Fills an item from the launch-job keys of one file; the service manager's list is applied
// by the caller.
StartupItem itemFromKeys(const PropertyValue& keys, const StartupFolder& folder, const QString& name)
{
    StartupItem item;
    if (const std::optional<QString> label = keys["Label"].stringValue()) {
        item.label = *label;
    } else {
        item.label = name;
        item.label.remove(fileSuffix(folder.format));
    }
    item.plistPath = folder.path + QLatin1Char('/') + name;
    if (const std::optional<QString> program = keys["Program"].stringValue()) {
        item.program = *program;
    } else if (const PropertyArray* arguments = keys["ProgramArguments"].arrayValue(); arguments && !arguments->isEmpty()) {
        const bool allTexts = std::all_of(arguments->cbegin(), arguments->cend(),
                                          [](const PropertyValue& value) { return value.stringValue().has_value(); });
        if (allTexts) item.program = *arguments->first().stringValue();
    }
    const PropertyValue& keepAlive = keys["KeepAlive"];
    item.keepAlive = keepAlive.boolValue().value_or(keepAlive.dictionaryValue() != nullptr);
    item.runsAtLoad = keys["RunAtLoad"].boolValue().value_or(false);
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
    PropertyValue keys;
    if (folder.format == StartupFormat::launchJob) keys = PropertyListDecoder::decode(*bytes);
    else if (auto dictionary = reader.keys(folder, name, *bytes)) keys = std::move(*dictionary);
    if (!keys.dictionaryValue()) return std::nullopt;
    return itemFromKeys(keys, folder, name);
}

// Compares two texts by code point, not by UTF-16 unit.
bool precedesByCodePoint(const QList<uint>& a, const QList<uint>& b)
{
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

} // namespace

QSet<QString> loadedLabels(const QString& listOutput)
{
    const QStringList lines = listOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QSet<QString> labels;
    if (lines.size() < 2) return labels;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QStringList columns = lines.at(index).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (!columns.isEmpty()) labels.insert(columns.last());
    }
    return labels;
}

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
    const LoadedSets loaded = LoadedSets::query(environment);
    const std::unique_ptr<StartupSources::EntryReader> reader = environment.sources->entryReader(environment.folders);
    QList<StartupItem> items;
    for (const StartupFolder& folder : environment.folders) {
        const QLatin1StringView suffix = fileSuffix(folder.format);
        for (const QString& name : environment.sources->entryNames(folder.path)) {
            if (!name.endsWith(suffix)) continue;
            std::optional<StartupItem> item = readItem(environment, *reader, folder, name);
            if (!item) continue;
            item->isLoaded = loaded.contains(folder, item->label);
            items.append(std::move(*item));
        }
    }
    sortItems(items, environment.exists, environment.searchPath);
    return items;
}

void remove(const StartupItem& item, const StartupEnvironment& environment)
{
    if (item.scope != StartupItem::Scope::user) return;
    const QString& path = item.plistPath;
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

    if (folder->format == StartupFormat::launchJob) {
        environment.run(launchctlPath,
                        {QStringLiteral("bootout"), QStringLiteral("gui/") + QString::number(sources.realUserId()), path},
                        commandTimeoutSeconds);
    } else {
        sources.stopUserJob(*folder, name);
    }
    sources.moveToTrash(path);
}

} // namespace orvalis::StartupScanner

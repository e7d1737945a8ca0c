#include "app/Core/Startup/StartupScanner.h"

#include "app/Core/Startup/PropertyListDecoder.h"
#include "app/Core/Startup/StartupEntryFormats.h"
#include "platform/StartupFiles.h"

#include <QDir>
#include <QMap>

#include <algorithm>

namespace orvalis::StartupScanner {

namespace {

const QString launchctlPath = QStringLiteral("/bin/launchctl");
const QString systemctlPath = QStringLiteral("/usr/bin/systemctl");

// The service managers whose lists say which items are loaded.
enum class Manager { launchd, userSystemd, systemSystemd };

Manager managerOf(const StartupFolder& folder)
{
    if (folder.format == StartupFormat::launchJob) return Manager::launchd;
    if (folder.format == StartupFormat::systemdUnit && folder.scope == StartupItem::Scope::system)
        return Manager::systemSystemd;
    return Manager::userSystemd;
}

QStringList listUnitsArguments(Manager manager)
{
    QStringList arguments{QStringLiteral("list-units"), QStringLiteral("--type=service"), QStringLiteral("--all"),
                          QStringLiteral("--plain"), QStringLiteral("--no-legend")};
    if (manager == Manager::userSystemd) arguments.prepend(QStringLiteral("--user"));
    return arguments;
}

struct LoadedSets {
    QMap<Manager, QSet<QString>> byManager;

    static LoadedSets query(const StartupEnvironment& environment)
    {
        LoadedSets sets;
        for (const StartupFolder& folder : environment.folders) {
            const Manager manager = managerOf(folder);
            if (sets.byManager.contains(manager)) continue;
            if (manager == Manager::launchd) {
                sets.byManager.insert(manager, loadedLabels(environment.run(launchctlPath, {QStringLiteral("list")},
                                                                            commandTimeoutSeconds)));
            } else {
                const QString output = environment.run(systemctlPath, listUnitsArguments(manager), commandTimeoutSeconds);
                sets.byManager.insert(manager, StartupEntryFormats::listedUnits(output));
            }
        }
        return sets;
    }

    bool contains(const StartupFolder& folder, const QString& label) const
    {
        const QSet<QString> loaded = byManager.value(managerOf(folder));
        // systemd runs an autostart entry as a unit generated from it.
        if (folder.format == StartupFormat::autostartEntry)
            return loaded.contains(StartupEntryFormats::autostartUnitName(label));
        return loaded.contains(label);
    }
};

// Units linked from the *.wants folders of every unit folder of the same service manager.
QSet<QString> enabledUnits(const StartupEnvironment& environment, Manager manager)
{
    QSet<QString> enabled;
    for (const StartupFolder& folder : environment.folders) {
        if (folder.format != StartupFormat::systemdUnit || managerOf(folder) != manager) continue;
        for (const QString& name : StartupFiles::entryNames(folder.path)) {
            if (name.endsWith(QLatin1String(".wants")))
                StartupEntryFormats::addEnabledUnits(StartupFiles::entryNames(folder.path + QLatin1Char('/') + name),
                                                     enabled);
        }
    }
    return enabled;
}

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
std::optional<StartupItem> readItem(const StartupFolder& folder, const QString& name, const QSet<QString>& enabled)
{
    const std::optional<QByteArray> bytes = StartupFiles::readRegular(folder.path + QLatin1Char('/') + name);
    if (!bytes) return std::nullopt;
    PropertyValue keys;
    switch (folder.format) {
    case StartupFormat::launchJob:
        keys = PropertyListDecoder::decode(*bytes);
        break;
    case StartupFormat::autostartEntry:
        if (auto dictionary = StartupEntryFormats::fromDesktopEntry(*bytes, name)) keys = std::move(*dictionary);
        break;
    case StartupFormat::systemdUnit:
        if (auto dictionary = StartupEntryFormats::fromSystemdUnit(*bytes, name, enabled)) keys = std::move(*dictionary);
        break;
    }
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
    QMap<Manager, QSet<QString>> enabled;
    QList<StartupItem> items;
    for (const StartupFolder& folder : environment.folders) {
        const Manager manager = managerOf(folder);
        if (folder.format == StartupFormat::systemdUnit && !enabled.contains(manager))
            enabled.insert(manager, enabledUnits(environment, manager));
        const QLatin1StringView suffix = fileSuffix(folder.format);
        for (const QString& name : StartupFiles::entryNames(folder.path)) {
            if (!name.endsWith(suffix)) continue;
            std::optional<StartupItem> item = readItem(folder, name, enabled.value(manager));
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
    const Manager manager = managerOf(*folder);
    std::optional<StartupItem> current = readItem(*folder, name, enabledUnits(environment, manager));
    if (!current) return;
    current->isLoaded = item.isLoaded;
    if (*current != item || !StartupLeftover::isLeftover(*current, environment.exists, environment.searchPath)) return;

    switch (folder->format) {
    case StartupFormat::launchJob:
        environment.run(launchctlPath,
                        {QStringLiteral("bootout"), QStringLiteral("gui/") + QString::number(environment.userId), path},
                        commandTimeoutSeconds);
        break;
    case StartupFormat::systemdUnit:
        environment.run(systemctlPath,
                        {QStringLiteral("--user"), QStringLiteral("disable"), QStringLiteral("--now"), QStringLiteral("--"), name},
                        commandTimeoutSeconds);
        break;
    case StartupFormat::autostartEntry:
        // The session starts autostart entries once; there is no job to stop.
        break;
    }
    environment.moveToTrash(path);
}

QList<StartupItem> scan()
{
    return scan(StartupEnvironment::current());
}

void remove(const StartupItem& item)
{
    remove(item, StartupEnvironment::current());
}

} // namespace orvalis::StartupScanner

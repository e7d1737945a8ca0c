// Scenes of the Free Up Space page: a scan under way, a full result and a clean machine.
#include "app/Model/StorageScanner.h"
#include "app/UI/Storage/StorageView.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/ManualExecutor.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>
#include <thread>
#include <vector>

namespace orvalis::gallery {
namespace {

// One fixed clock drives both the fixture dates and the views, so "days ago" is measured from the
// same now.
FakeClock& sceneClock()
{
    static FakeClock clock{Date::fromSecondsSince1970(1'765'000'000)};
    return clock;
}

StorageItem fileItem(StorageKind kind, const QByteArray& path, const QString& title, std::optional<QString> detail,
                     qint64 bytes, std::optional<double> daysAgo = std::nullopt)
{
    std::optional<Date> date;
    // For example, 64 days gives 64 × 86,400 = 5,529,600 seconds before the clock's time.
    if (daysAgo) date = sceneClock().now().addingSeconds(-*daysAgo * 86'400);
    // The path doubles as the item's id and is its single file.
    return StorageItem{QString::fromUtf8(path), kind, title, std::move(detail), bytes, {StorageFile{path, {}}}, date};
}

StorageCategory categoryOf(StorageKind kind, QList<StorageItem> items, StorageAction action = StorageAction::trash(),
                           std::optional<QString> note = std::nullopt, std::optional<qint64> bytes = std::nullopt)
{
    // The total is the sum of the items unless bytes is given. appCaches passes 530,000,000
    // although its two items sum to 508,000,000.
    qint64 total = 0;
    for (const StorageItem& item : items) total += item.bytes;
    return StorageCategory{kind, bytes.value_or(total), std::move(items), std::move(action), std::move(note)};
}

QHash<StorageKind, StorageCategory> fullResult()
{
    // A QByteArray, so paths can be built by appending byte literals.
    const QByteArray home = "/home/ann";
    return {
        {StorageKind::nodeModules,
         categoryOf(StorageKind::nodeModules,
                    {fileItem(StorageKind::nodeModules, home + "/Projects/shop/web/node_modules", "shop/web", "~/Projects/shop/web", 812'000'000, 64),
                     fileItem(StorageKind::nodeModules, home + "/code/old-blog/node_modules", "old-blog", "~/code/old-blog", 301'000'000, 190),
                     fileItem(StorageKind::nodeModules, home + "/code/talk-demo/node_modules", "talk-demo", "~/code/talk-demo", 96'500'000, 41)})},
        {StorageKind::npm, categoryOf(StorageKind::npm, {fileItem(StorageKind::npm, home + "/.npm/_cacache", "~/.npm/_cacache", {}, 2'310'000'000)})},
        {StorageKind::pip, categoryOf(StorageKind::pip, {fileItem(StorageKind::pip, home + "/.cache/pip", "~/.cache/pip", {}, 640'000'000)})},
        {StorageKind::docker,
         categoryOf(StorageKind::docker,
                    {StorageItem{QStringLiteral("docker-prune"), StorageKind::docker, QStringLiteral("docker system prune"),
                                 QStringLiteral("Up to this much, plus dangling images"), 1'200'000'000, {}, std::nullopt}},
                    StorageAction::command(QStringLiteral("/usr/bin/docker"), {"system", "prune", "-f"}, 300),
                    QStringLiteral("Kept: 2.10 GB in unused images and 1.50 GB in volumes. Remove those from Docker itself if you are sure."))},
        {StorageKind::appCaches,
         categoryOf(StorageKind::appCaches,
                    {fileItem(StorageKind::appCaches, home + "/.cache/mozilla", "mozilla", {}, 420'000'000, 1),
                     fileItem(StorageKind::appCaches, home + "/.cache/thumbnails", "thumbnails", {}, 88'000'000, 3)},
                    StorageAction::trash(), QStringLiteral("Showing the 10 largest of 14 folders. System caches are left alone."),
                    qint64(530'000'000))},
        {StorageKind::trash,
         categoryOf(StorageKind::trash,
                    {StorageItem{QString::fromUtf8(home + "/.local/share/Trash/files"), StorageKind::trash,
                                 QStringLiteral("23 items in the Trash"), {}, 1'050'000'000, {}, std::nullopt}},
                    StorageAction::emptyTrash())},
    };
}

ManualExecutor& sceneExecutor()
{
    // One executor shared by every storage scene and by pumpUntil.
    static ManualExecutor main;
    return main;
}

template <class Done>
void pumpUntil(Done done)
{
    // Alternates running pending main-thread tasks with yielding to other threads. It returns only
    // once done() is true and never returns if done() stays false.
    while (!done()) {
        sceneExecutor().runPending();
        std::this_thread::yield();
    }
}

// A scanner over fixture findings; `finished` lets its scan run to the end first.
using Findings = std::shared_ptr<QHash<StorageKind, StorageCategory>>;

StorageScanner* fixtureScanner(Findings findings, bool finished)
{
    ManualExecutor& main = sceneExecutor();
    static const QString folder =
        gallery::scratchFolder(QStringLiteral("storage"));
    static Settings settings(folder + QStringLiteral("/settings.conf"));
    // Rewritten on every call, so each scene starts with the same freed total.
    settings.setInt64(QStringLiteral("storage.freedTotal"), 14'800'000'000);
    StorageScanner::Environment environment;
    // Returns the fixture category for the kind, or nothing when the kind is absent. The stop
    // token is ignored. Because findings is captured as a shared pointer, later changes by the
    // caller are seen here.
    environment.measure = [findings](StorageKind kind, std::stop_token) -> std::optional<StorageCategory> {
        if (auto it = findings->constFind(kind); it != findings->constEnd()) return *it;
        return std::nullopt;
    };
    environment.settings = &settings;
    environment.clock = &sceneClock();
    environment.mainExecutor = &main;
    environment.places = StoragePlaces::macLayout("/home/ann");
    // Kept for the whole run (the page holds a reference) and stopped at exit, after the
    // executor's tasks can no longer reach it.
    static std::vector<std::unique_ptr<StorageScanner>> kept;
    // Each scene adds a scanner; the vector holds unique_ptrs, so the returned pointer stays valid
    // when the vector grows.
    kept.push_back(std::make_unique<StorageScanner>(std::move(environment)));
    StorageScanner* scanner = kept.back().get();
    if (finished) {
        scanner->scan(allCases<StorageKind>());
        pumpUntil([scanner] { return !scanner->isScanning(); });
    } else {
        // Stays "scanning": its progress is never delivered.
        scanner->scan(allCases<StorageKind>());
    }
    return scanner;
}

// A machine cleaned of everything the scan found: the result is empty and the feedback says
// what was moved.
StorageScanner* cleanedScanner()
{
    // Only npm is found, so the clean has exactly one category to act on.
    auto findings = std::make_shared<QHash<StorageKind, StorageCategory>>();
    findings->insert(StorageKind::npm, fullResult().value(StorageKind::npm));
    StorageScanner* scanner = fixtureScanner(findings, true);
    // Cleared after the scan, so every measure from here on returns nothing for every kind.
    findings->clear();
    QList<StorageItem> items;
    QHash<StorageKind, StorageAction> actions;
    // Gathers every found item and each category's action, so the clean covers the whole result.
    for (const StorageCategory& category : scanner->result()->categories) {
        items += category.items;
        actions.insert(category.kind, category.action);
    }
    scanner->clean(items, actions);
    // Waits until no work remains, so the view opens on the finished clean.
    pumpUntil([scanner] { return scanner->working().isEmpty(); });
    return scanner;
}

// Each scene builds a new scanner from a fresh copy of fullResult.
const Registration storage{{
    {QStringLiteral("storage-scanning"), {900, 420},
     [] { return std::make_unique<StorageView>(*fixtureScanner(std::make_shared<QHash<StorageKind, StorageCategory>>(fullResult()), false), sceneClock()); }},
    {QStringLiteral("storage-results"), {900, 1000},
     [] { return std::make_unique<StorageView>(*fixtureScanner(std::make_shared<QHash<StorageKind, StorageCategory>>(fullResult()), true), sceneClock()); }},
    {QStringLiteral("storage-empty"), {900, 480},
     [] { return std::make_unique<StorageView>(*cleanedScanner(), sceneClock()); }},
}};

} // namespace
} // namespace orvalis::gallery

/*
 * Tests that StorageView drives a StorageScanner built from scripted measurements and a clean step
 * that records its input: when showing the view starts a scan, how category cards choose and
 * confirm their own items, and what is shown once everything has been cleaned. SetUp builds a new
 * scanner for each test from the fixture's settings, clock, executor and measure. The scanner's
 * main-thread work goes through the WaitingExecutor, which the tests pump until a condition holds.
 * After that, processing Qt events lets the view catch up with the scanner.
 */
#include "app/UI/Storage/StorageCategoryCard.h"
#include "app/UI/Storage/StorageCheckbox.h"
#include "app/UI/Storage/StorageView.h"
#include "tests/Model/Storage/StorageScannerRig.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using test::category;
using test::item;

class StorageViewTest : public ::testing::Test {
protected:
    // Declared before settings so the temporary folder exists when the settings file path is built
    // from it; each test gets its own folder.
    QTemporaryDir folder;
    Settings settings{folder.path() + QStringLiteral("/settings.conf")};
    FakeClock clock;
    test::WaitingExecutor executor;
    test::ScriptedMeasure measure;
    // One entry per call to perform, holding the items passed to it, so a test can check which
    // items a card's button sent.
    QList<QList<StorageItem>> cleaned;
    std::unique_ptr<StorageScanner> scanner;

    void SetUp() override
    {
        // Sizes are 5,000 for npm, 300 + 200 for two node_modules folders and 70 for app caches,
        // 5,570 bytes in all.
        measure.answers = {
            {StorageKind::npm, category(StorageKind::npm, {item(StorageKind::npm, "/home/ann/.npm/_cacache", 5'000)})},
            {StorageKind::nodeModules,
             category(StorageKind::nodeModules,
                      {item(StorageKind::nodeModules, "/p/a/node_modules", 300), item(StorageKind::nodeModules, "/p/b/node_modules", 200)})},
            {StorageKind::appCaches, category(StorageKind::appCaches, {item(StorageKind::appCaches, "/c/app", 70)})},
        };
        StorageScanner::Environment environment;
        // Forwards to the member rather than copying it, so a test can change measure.answers
        // after the scanner exists.
        environment.measure = [this](StorageKind kind, std::stop_token stop) { return measure(kind, stop); };
        // Every item moves whole.
        environment.perform = [this](const StorageAction&, const QList<StorageItem>& items, std::stop_token) {
            cleaned << items;
            StorageCleanReport report;
            for (const StorageItem& item : items) report.moved += item.bytes;
            return report;
        };
        // The scanner keeps these pointers; scanner is the last member declared, so it is
        // destroyed before the objects they point to.
        environment.settings = &settings;
        environment.clock = &clock;
        environment.mainExecutor = &executor;
        environment.places = StoragePlaces::macLayout("/home/ann");
        scanner = std::make_unique<StorageScanner>(std::move(environment));
    }

    void finishScan()
    {
        ASSERT_TRUE(executor.pumpUntil([&] { return !scanner->isScanning(); }));
        // Lets queued signals from the finished scan reach the view before the caller inspects it.
        QCoreApplication::processEvents();
    }

    // Returns null when root has no descendant of type W with that object name.
    template <class W>
    static W* child(QWidget& root, const QString& name)
    {
        return root.findChild<W*>(name);
    }
};

TEST_F(StorageViewTest, ScansOnAppearUnlessTheResultIsYoungerThanFiveMinutes)
{
    {
        StorageView view(*scanner, clock);
        view.show();
        EXPECT_TRUE(scanner->isScanning());
        finishScan();
        view.hide();
    }
    // A stored result is what the next view's freshness check compares against the clock.
    ASSERT_TRUE(scanner->result());
    const int scansSoFar = measure.measured(StorageKind::npm);
    // 299 s is still under five minutes, so the second view must not start a scan.
    clock.advance(299);
    {
        StorageView view(*scanner, clock);
        view.show();
        EXPECT_FALSE(scanner->isScanning());
        view.hide();
    }
    // Now 300 s have passed, exactly five minutes, which already counts as stale.
    clock.advance(1);
    StorageView view(*scanner, clock);
    view.show();
    EXPECT_TRUE(scanner->isScanning());
    // Leaving stops the scan and keeps what was found.
    view.hide();
    EXPECT_FALSE(scanner->isScanning());
    // Runs whatever the stopped scan had already posted, so the count below includes it.
    executor.drain();
    EXPECT_GE(measure.measured(StorageKind::npm), scansSoFar);
}

TEST_F(StorageViewTest, CardsChooseAndConfirmTheirOwnItems)
{
    StorageView view(*scanner, clock);
    view.resize(900, 700);
    view.show();
    finishScan();
    QCoreApplication::processEvents();

    auto* npm = view.findChild<StorageCategoryCard*>(QStringLiteral("category-npm"));
    auto* projects = view.findChild<StorageCategoryCard*>(QStringLiteral("category-nodeModules"));
    auto* caches = view.findChild<StorageCategoryCard*>(QStringLiteral("category-appCaches"));
    ASSERT_TRUE(npm && projects && caches);
    // One item: no list. Two: a disclosure.
    EXPECT_FALSE(npm->findChild<QToolButton*>(QStringLiteral("disclosure")));
    ASSERT_TRUE(projects->findChild<QToolButton*>(QStringLiteral("disclosure")));
    // By default npm's one item and both node_modules items are chosen: 5,000 + 300 + 200 = 5,500
    // bytes, without the 70-byte app cache.
    EXPECT_EQ(view.selectedItems().size(), 3);
    EXPECT_EQ(view.selectedBytes(), 5'500);
    // App caches start unchosen; its checkbox chooses its one item.
    auto* cacheBox = caches->findChild<StorageCheckbox*>();
    ASSERT_TRUE(cacheBox);
    EXPECT_EQ(cacheBox->state(), SelectionState::none);
    // With none of its items chosen, the card's action button is disabled.
    EXPECT_FALSE(caches->findChild<QPushButton*>(QStringLiteral("action"))->isEnabled());
    QTest::mouseClick(cacheBox, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(scanner->selection().contains(QStringLiteral("/c/app")));

    // Opening the list shows the item rows; the card's button confirms only its own items.
    caches = view.findChild<StorageCategoryCard*>(QStringLiteral("category-appCaches"));
    // The card is fetched anew after the selection changed, so the test holds no pointer from
    // before the view updated.
    QPushButton* cleanCaches = caches->findChild<QPushButton*>(QStringLiteral("action"));
    ASSERT_TRUE(cleanCaches->isEnabled());
    EXPECT_EQ(cleanCaches->text(), QStringLiteral("Move to Trash…"));
    cleanCaches->click();
    // The pending request holds only this card's one item, and its title gives the 70 bytes as "70
    // B".
    ASSERT_TRUE(view.pending());
    EXPECT_EQ(view.pending()->items.size(), 1);
    EXPECT_EQ(view.pending()->title(), QStringLiteral("Move 70 B to the Trash?"));
    ASSERT_TRUE(view.confirmationBox());
    // Confirmation is the button with the destructive role; clicking it sends the pending items to
    // the scanner and clears pending.
    QAbstractButton* destroy = nullptr;
    for (QAbstractButton* button : view.confirmationBox()->buttons())
        if (view.confirmationBox()->buttonRole(button) == QMessageBox::DestructiveRole) destroy = button;
    ASSERT_TRUE(destroy);
    destroy->click();
    EXPECT_FALSE(view.pending());
    // The clean runs through the executor, so it is pumped until the scanner reports no work in
    // progress.
    ASSERT_TRUE(executor.pumpUntil([&] { return scanner->working().isEmpty(); }));
    ASSERT_EQ(cleaned.size(), 1);
    EXPECT_EQ(cleaned[0].constFirst().id, QStringLiteral("/c/app"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(scanner->feedback());

    projects = view.findChild<StorageCategoryCard*>(QStringLiteral("category-nodeModules"));
    projects->findChild<QToolButton*>(QStringLiteral("disclosure"))->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.expanded().contains(StorageKind::nodeModules));
    projects = view.findChild<StorageCategoryCard*>(QStringLiteral("category-nodeModules"));
    // Three checkboxes after expanding: the card's own plus one per node_modules item.
    EXPECT_EQ(projects->findChildren<StorageCheckbox*>().size(), 3);
}

TEST_F(StorageViewTest, AResultWithoutCategoriesShowsTheEmptyState)
{
    StorageView view(*scanner, clock);
    view.show();
    // Nothing is chosen before the first scan completes.
    EXPECT_EQ(view.selectedBytes(), 0);
    finishScan();
    QList<StorageItem> everything;
    QHash<StorageKind, StorageAction> actions;
    // Collects every found item and each category's action, so a single clean call removes them
    // all.
    for (const StorageCategory& found : scanner->result()->categories) {
        everything += found.items;
        actions.insert(found.kind, found.action);
    }
    // With no scripted answers left, any later measurement finds nothing.
    measure.answers.clear();
    scanner->clean(everything, actions);
    ASSERT_TRUE(executor.pumpUntil([&] { return scanner->working().isEmpty(); }));
    EXPECT_TRUE(scanner->result());
    EXPECT_TRUE(scanner->result()->categories.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.findChild<StorageCategoryCard*>());
    // The moved total is 5,000 + 300 + 200 + 70 = 5,570 bytes, shown as 5.57 KB.
    EXPECT_EQ(scanner->feedback(), QStringLiteral("Moved 5.57 KB to the Trash. Empty the Trash to get the space back."));
}

} // namespace
} // namespace orvalis

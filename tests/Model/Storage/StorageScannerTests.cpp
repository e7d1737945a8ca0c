/*
 * Drives StorageScanner through scripted measurements, a recording clean-up callback, a fake clock
 * and an executor that runs posted work only when the test pumps it. Each scanner gets an
 * Environment whose measure forwards to ScriptedMeasure and whose perform appends the action and
 * its items to performed, then returns onPerform's report. Because of this, a test can change the
 * scripted answers from inside a clean-up to model what the re-measurement finds. scanToEnd and
 * cleanToEnd start work and pump until the scanner is idle again.
 */
#include "tests/Model/Storage/StorageScannerRig.h"

#include "app/Core/Storage/StorageLog.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using test::category;
using test::item;

class StorageScannerTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Declared after folder so the temporary directory exists when the settings path is built,
    // since members initialise in declaration order.
    Settings settings{folder.path() + QStringLiteral("/settings.conf")};
    FakeClock clock;
    // Work the scanner posts back to the main thread waits here until pumpUntil or drain runs it,
    // which lets tests hold results in flight.
    test::WaitingExecutor executor;
    test::ScriptedMeasure measure;
    // One entry per perform call, in call order, with the action and exactly the items it was
    // given.
    QList<std::pair<StorageAction, QList<StorageItem>>> performed;
    // Called by the clean-up worker before it measures again; its report is the action's.
    std::function<StorageCleanReport(const StorageAction&)> onPerform;
    // Declared last so it is destroyed first, joining its worker before the members its lambdas
    // reach through this are torn down.
    std::unique_ptr<StorageScanner> scanner;

    // Each test starts from a fresh scanner; makeScanner is also called directly where a scanner
    // must read settings written beforehand.
    void SetUp() override { scanner = makeScanner(); }

    std::unique_ptr<StorageScanner> makeScanner()
    {
        StorageScanner::Environment environment;
        // measure is called at measurement time, so answers a test edits later, even from
        // onPerform, are what the next measurement returns.
        environment.measure = [this](StorageKind kind, std::stop_token stop) { return measure(kind, stop); };
        // The stop token is ignored; with no onPerform set, every action reports an empty
        // StorageCleanReport.
        environment.perform = [this](const StorageAction& action, const QList<StorageItem>& items, std::stop_token) {
            performed.append({action, items});
            return onPerform ? onPerform(action) : StorageCleanReport{};
        };
        environment.settings = &settings;
        environment.clock = &clock;
        environment.mainExecutor = &executor;
        return std::make_unique<StorageScanner>(std::move(environment));
    }

    // Returns pumpUntil's verdict on whether scanning ended, which the tests assert before reading
    // the result.
    bool scanToEnd(const QList<StorageKind>& kinds)
    {
        scanner->scan(kinds);
        return executor.pumpUntil([&] { return !scanner->isScanning(); });
    }

    // Confirms, for every category of the current result, the action the scan itself proposed, so
    // only the item list varies between calls; a result must exist because result() is
    // dereferenced.
    bool cleanToEnd(const QList<StorageItem>& items)
    {
        QHash<StorageKind, StorageAction> confirmed;
        for (const StorageCategory& found : scanner->result()->categories) confirmed.insert(found.kind, found.action);
        scanner->clean(items, confirmed);
        return executor.pumpUntil([&] { return scanner->working().isEmpty(); });
    }
};

TEST_F(StorageScannerTest, FeedbackSaysWhatWasFreedAndMoved)
{
    // Emptied bytes alone read as Freed, units are decimal (250'000 is 250 KB, 1'500'000'000 is
    // 1.50 GB), freed text comes before moved text, and all zeros give the nothing-changed
    // sentence.
    const struct {
        qint64 moved, emptied, freed;
        const char* text;
    } cases[] = {
        {300'000'000, 0, 0, "Moved 300 MB to the Trash. Empty the Trash to get the space back."},
        {0, 2'000'000'000, 0, "Freed 2.00 GB."},
        {250'000, 0, 1'500'000'000, "Freed 1.50 GB. Moved 250 KB to the Trash. Empty the Trash to get the space back."},
        {0, 0, 0, "Nothing changed. The files may be in use or protected."},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(StorageScanner::feedbackText(entry.moved, entry.emptied, entry.freed), QString::fromUtf8(entry.text));
}

TEST_F(StorageScannerTest, ScanPublishesCategoriesAndChoosesOnlySafeMoves)
{
    // trash is scanned but has no answer, so five categories remain. /shared appears in both npm
    // and pip and counts in each total but once in the selection. /b, reached by a command action,
    // counts toward reclaimableBytes without entering the selection.
    measure.answers = {
        {StorageKind::archives, category(StorageKind::archives, {item(StorageKind::archives, "/x/App.xcarchive", 10)})},
        {StorageKind::homebrew,
         category(StorageKind::homebrew, {item(StorageKind::homebrew, "/b", 20)},
                  StorageAction::command("/usr/bin/brew", {"cleanup"}, 600))},
        {StorageKind::npm, category(StorageKind::npm, {item(StorageKind::npm, "/n", 30), item(StorageKind::npm, "/shared", 5)})},
        {StorageKind::pip, category(StorageKind::pip, {item(StorageKind::pip, "/shared", 5), item(StorageKind::pip, "/p", 7)})},
        {StorageKind::appCaches, category(StorageKind::appCaches, {item(StorageKind::appCaches, "/c", 40)})},
    };
    EXPECT_FALSE(scanner->reclaimableBytes());
    QList<double> progress;
    // Records progress() at every progressChanged so the whole sequence can be checked after the
    // scan.
    QObject::connect(scanner.get(), &StorageScanner::progressChanged, [&] { progress << scanner->progress(); });
    const QList<StorageKind> kinds{StorageKind::archives, StorageKind::homebrew, StorageKind::npm, StorageKind::pip,
                                   StorageKind::appCaches, StorageKind::trash};
    ASSERT_TRUE(scanToEnd(kinds));

    ASSERT_TRUE(scanner->result());
    EXPECT_EQ(scanner->result()->categories.size(), 5);
    EXPECT_EQ(scanner->result()->date, clock.now());
    EXPECT_EQ(scanner->selection(), (QSet<QString>{"/n", "/shared", "/p"}));
    // homebrew 20 + npm 35 + pip 12; archives are kept, app caches checked first.
    EXPECT_EQ(scanner->reclaimableBytes(), 67);
    EXPECT_EQ(progress.constLast(), 1.0);
    // Six kinds give eight signals, one per kind plus two more, the last at 1.0.
    EXPECT_EQ(progress.size(), kinds.size() + 2);
    EXPECT_TRUE(scanner->step().isEmpty());

    // An id that came with an earlier, unchosen category stays unchosen when a safe one repeats it.
    measure.answers[StorageKind::pip] =
        category(StorageKind::pip, {item(StorageKind::pip, "/c", 40), item(StorageKind::pip, "/p", 7)});
    ASSERT_TRUE(scanToEnd({StorageKind::appCaches, StorageKind::pip}));
    EXPECT_EQ(scanner->selection(), (QSet<QString>{"/p"}));

    // With no answers, a scan that finds nothing clears the previous result, total and selection
    // rather than keeping them.
    measure.answers.clear();
    ASSERT_TRUE(scanToEnd(kinds));
    EXPECT_FALSE(scanner->result());
    EXPECT_FALSE(scanner->reclaimableBytes());
    EXPECT_TRUE(scanner->selection().isEmpty());
}

TEST_F(StorageScannerTest, ANewerScanOrACancelDropsWhatTheOlderOneStillFinds)
{
    measure.answers = {{StorageKind::npm, category(StorageKind::npm, {item(StorageKind::npm, "/old", 1)})},
                       {StorageKind::pip, category(StorageKind::pip, {item(StorageKind::pip, "/new", 2)})}};
    scanner->cancel(); // nothing runs: nothing changes
    EXPECT_FALSE(scanner->isScanning());

    // latch holds the worker inside the npm measurement until release, and waitEntered confirms it
    // got there, so the second scan surely starts mid-measurement.
    measure.latch(StorageKind::npm);
    scanner->scan({StorageKind::npm, StorageKind::yarn});
    ASSERT_TRUE(measure.waitEntered(StorageKind::npm));
    scanner->scan({StorageKind::pip});
    measure.release(StorageKind::npm);
    ASSERT_TRUE(executor.pumpUntil([&] { return !scanner->isScanning(); }));
    ASSERT_TRUE(scanner->result());
    ASSERT_EQ(scanner->result()->categories.size(), 1);
    EXPECT_EQ(scanner->result()->categories[0].kind, StorageKind::pip);
    // The superseded scan stopped before its next kind.
    EXPECT_EQ(measure.measured(StorageKind::yarn), 0);

    // A cancel keeps what was found and drops what the measurement under way brings back.
    measure.latch(StorageKind::npm);
    // waitEntered with 2 waits for the second entry into npm, the first being in the superseded
    // scan above; pip is measured first and published before npm returns.
    scanner->scan({StorageKind::pip, StorageKind::npm});
    ASSERT_TRUE(measure.waitEntered(StorageKind::npm, 2));
    ASSERT_TRUE(executor.pumpUntil([&] { return scanner->result().has_value(); }));
    // Cancelling while npm is still latched ends scanning at once, before the worker has come
    // back.
    scanner->cancel();
    EXPECT_FALSE(scanner->isScanning());
    measure.release(StorageKind::npm);
    scanner.reset(); // joins the worker; what it posted finds no scanner
    executor.drain();
}

TEST_F(StorageScannerTest, CleanUpMeasuresAgainLogsAndExplains)
{
    // 300'000'000 and 1'500'000'000 are the two amounts the feedback later reports.
    const StorageItem cache = item(StorageKind::npm, "/home/ann/.npm/_cacache", 300'000'000);
    const StorageItem image = item(StorageKind::docker, "docker-prune", 1'500'000'000);
    measure.answers = {
        {StorageKind::npm, category(StorageKind::npm, {cache})},
        {StorageKind::docker,
         category(StorageKind::docker, {image}, StorageAction::command("/usr/bin/docker", {"system", "prune", "-f"}, 300))},
        {StorageKind::pip, category(StorageKind::pip, {item(StorageKind::pip, "/p", 1'000)})},
    };
    // Categories keep scan order (npm, pip, docker), so categories[1] below is pip's /p.
    ASSERT_TRUE(scanToEnd({StorageKind::npm, StorageKind::pip, StorageKind::docker}));

    // After the clean-up: the npm cache moved, though a writer refilled the folder meanwhile;
    // docker kept 0; pip could not move and grew; the Trash holds what was moved. Moves count
    // what their report says, the command what its kind lost.
    onPerform = [&](const StorageAction& action) {
        // Set before perform returns so the re-measurement after each action sees the post-clean
        // state: npm refilled to 305'000'000, docker empty, pip grown, and a Trash category with
        // an emptyTrash action.
        measure.answers[StorageKind::npm] = category(StorageKind::npm, {item(StorageKind::npm, cache.id, 305'000'000)});
        measure.answers[StorageKind::docker].bytes = 0;
        measure.answers[StorageKind::docker].items.clear();
        measure.answers[StorageKind::pip] = category(StorageKind::pip, {item(StorageKind::pip, "/p", 5'000)});
        measure.answers[StorageKind::trash] =
            category(StorageKind::trash, {item(StorageKind::trash, "/trash", 300'000'000)}, StorageAction::emptyTrash());
        // A command reports nothing and is credited with what its kind lost on re-measure; a move
        // is told apart by the first item just recorded in performed.
        if (action.type == StorageAction::Type::command) return StorageCleanReport{};
        return performed.constLast().second.constFirst().kind == StorageKind::npm
                   ? StorageCleanReport{300'000'000, 0, {}}
                   : StorageCleanReport{0, 0, {{"/p", StorageObstacle::otherDrive}}};
    };
    QList<bool> feedbackSeen;
    QObject::connect(scanner.get(), &StorageScanner::feedbackChanged, [&] { feedbackSeen << scanner->feedback().has_value(); });
    ASSERT_TRUE(cleanToEnd({cache, image, scanner->result()->categories[1].items[0]}));

    EXPECT_EQ(performed.size(), 3);
    EXPECT_EQ(scanner->feedback(),
              QStringLiteral("Freed 1.50 GB. Moved 300 MB to the Trash. Empty the Trash to get the space back. Left /p "
                             "where it is: it is on another drive than the Trash."));
    // Feedback is cleared when the clean-up starts and set once at the end, so observers see it
    // absent and then present.
    EXPECT_EQ(feedbackSeen, (QList<bool>{false, true}));
    // Docker's 1'500'000'000 lost plus npm's reported 300'000'000 moved; npm's refill to
    // 305'000'000 and pip's growth add nothing.
    EXPECT_EQ(scanner->freedTotal(), 1'800'000'000);
    EXPECT_EQ(StorageLog::total(settings), 1'800'000'000);
    QList<StorageKind> kinds;
    for (const StorageCategory& found : scanner->result()->categories) kinds << found.kind;
    // The re-measurement keeps docker although it now holds nothing, and appends trash after the
    // scanned kinds.
    EXPECT_EQ(kinds, (QList<StorageKind>{StorageKind::npm, StorageKind::pip, StorageKind::docker, StorageKind::trash}));

    // Emptying the Trash frees what its deletions report but was logged when the files were
    // moved; an entry put back meanwhile is not counted, whatever the Trash measures now.
    performed.clear();
    onPerform = [&](const StorageAction&) {
        measure.answers.remove(StorageKind::trash);
        return StorageCleanReport{0, 240'000'000, {}};
    };
    // categories[3] is the trash category the previous clean-up appended.
    ASSERT_TRUE(cleanToEnd({scanner->result()->categories[3].items[0]}));
    EXPECT_EQ(scanner->feedback(), QStringLiteral("Freed 240 MB."));
    EXPECT_EQ(StorageLog::total(settings), 1'800'000'000);

    // Nothing taken and nothing left over reads as before.
    onPerform = [&](const StorageAction&) { return StorageCleanReport{}; };
    // Trash is gone after the last re-measure, so categories[1] is still pip's /p.
    ASSERT_TRUE(cleanToEnd({scanner->result()->categories[1].items[0]}));
    EXPECT_EQ(scanner->feedback(), QStringLiteral("Nothing changed. The files may be in use or protected."));
}

TEST_F(StorageScannerTest, CleanActsOnlyOnConfirmedItemsOfTheCurrentResult)
{
    const StorageItem cache = item(StorageKind::npm, "/n", 10);
    measure.answers = {{StorageKind::npm, category(StorageKind::npm, {cache})}};
    scanner->clean({cache}, {{StorageKind::npm, StorageAction::trash()}}); // no result yet
    ASSERT_TRUE(scanToEnd({StorageKind::npm}));

    // Each call below departs from the scanned npm item or its confirmation in one way: no items,
    // a byte count that no longer matches, another kind, another action, no confirmation at all.
    scanner->clean({}, {{StorageKind::npm, StorageAction::trash()}});
    StorageItem grown = cache;
    grown.bytes = 11;
    scanner->clean({grown}, {{StorageKind::npm, StorageAction::trash()}});
    StorageItem otherKind = cache;
    otherKind.kind = StorageKind::pip;
    scanner->clean({otherKind}, {{StorageKind::pip, StorageAction::trash()}});
    scanner->clean({cache}, {{StorageKind::npm, StorageAction::emptyTrash()}});
    scanner->clean({cache}, {});
    EXPECT_TRUE(scanner->working().isEmpty());
    EXPECT_FALSE(scanner->feedback());
    // Draining shows that no refused call left queued work that would reach perform.
    executor.drain();
    EXPECT_TRUE(performed.isEmpty());
}

TEST_F(StorageScannerTest, AScanDuringACleanUpLeavesNothingToLog)
{
    const StorageItem cache = item(StorageKind::npm, "/n", 10);
    measure.answers = {{StorageKind::npm, category(StorageKind::npm, {cache})}};
    ASSERT_TRUE(scanToEnd({StorageKind::npm}));
    // The latch catches the re-measurement after perform; the scan's own npm measurement was the
    // first entry.
    measure.latch(StorageKind::npm);
    scanner->clean({cache}, {{StorageKind::npm, StorageAction::trash()}});
    ASSERT_TRUE(measure.waitEntered(StorageKind::npm, 2));
    measure.answers.clear();
    // Starting a scan while the clean-up re-measures supersedes it, so its result, feedback and
    // log entry are all dropped.
    scanner->scan({StorageKind::pip});
    measure.release(StorageKind::npm);
    ASSERT_TRUE(executor.pumpUntil([&] { return scanner->working().isEmpty() && !scanner->isScanning(); }));
    EXPECT_FALSE(scanner->result());
    EXPECT_FALSE(scanner->feedback());
    EXPECT_FALSE(settings.contains(StorageLog::logKey));
}

TEST_F(StorageScannerTest, WrongTypesInTheSettingsReadAsNothingFreed)
{
    // A string total and a non-list log must both read as zero freed rather than fail.
    settings.setString(StorageLog::totalKey, QStringLiteral("a lot"));
    settings.setRaw(StorageLog::logKey, QStringLiteral("not a list"));
    EXPECT_EQ(makeScanner()->freedTotal(), 0);
    // The total is read on its own: a valid integer counts even while the log value is still
    // unusable.
    settings.setInt64(StorageLog::totalKey, 42);
    EXPECT_EQ(makeScanner()->freedTotal(), 42);
}

} // namespace
} // namespace orvalis

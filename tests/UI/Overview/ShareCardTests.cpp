/*
 * Checks the share card at two levels: the plain helpers that pick its apps, build its stat rows
 * and machine line, render the image and name the file, and the share button that calls them. The
 * button tests build it over a model rig with a recording file manager, a fixed computer name, a
 * stubbed chip name and a Downloads path inside a temporary folder. They then check the saved
 * file, the reveal request, the clipboard image and the short-lived confirmation text. Rendering
 * is checked by image size and by the grey of a corner pixel in each look.
 */
#include "app/UI/Overview/ShareButton.h"
#include "app/UI/Overview/ShareCard.h"
#include "platform/ComputerName.h"
#include "platform/FileManager.h"
#include "tests/Model/ModelRig.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Builds an app whose memory is split evenly across its processes, with pids counting up from 100.
// With zero processes the loop never runs, so the division by zero is never reached and the app
// has no processes.
AppUsage app(const QString& id, quint64 memory, int processes = 1)
{
    AppUsage usage{id, id, std::nullopt, std::nullopt, {}};
    for (int i = 0; i < processes; ++i) {
        ProcessUsage process;
        process.pid = 100 + i;
        process.memory = memory / quint64(processes);
        usage.processes.append(process);
    }
    return usage;
}

// Reduces apps to their ids so a whole ordering can be compared in one check.
QStringList ids(const QList<AppUsage>& apps)
{
    QStringList out;
    for (const AppUsage& a : apps) out.append(a.id);
    return out;
}

TEST(ShareCard, ListsAtMostFiveAppsWithoutTheSystemInStableMemoryOrder)
{
    const QList<AppUsage> apps = {app(QStringLiteral("macOS"), 9000), app(QStringLiteral("empty"), 0, 0),
                                  app(QStringLiteral("a"), 300),      app(QStringLiteral("b"), 500),
                                  app(QStringLiteral("c"), 300),      app(QStringLiteral("d"), 100),
                                  app(QStringLiteral("e"), 700),      app(QStringLiteral("f"), 50)};
    // The platform entry is dropped however large it is, and memory decides the rest: e 700, b
    // 500, a 300, c 300, d 100. a stays ahead of c on the tie because it came first. f at 50 is
    // cut as the sixth, and the empty app ranks below all and is cut too.
    EXPECT_EQ(ids(shareCardApps(apps)), (QStringList{"e", "b", "a", "c", "d"}));
    // With fewer than five apps the empty one is kept, after x with its single byte.
    EXPECT_EQ(ids(shareCardApps({app(QStringLiteral("empty"), 0, 0), app(QStringLiteral("x"), 1)})),
              (QStringList{"x", "empty"}));
    EXPECT_TRUE(shareCardApps({app(QStringLiteral("macOS"), 1)}).isEmpty());
}

TEST(ShareCard, ShowsTheBatteryOnlyWithOneAndNamesTheComputer)
{
    SystemSnapshot s = SystemSnapshot::empty(Date{});
    s.memory.total = 16ull << 30;
    s.memory.app = 4ull << 30;
    s.cpu.total = 12.4;
    s.cpu.perCore = {1, 2, 3, 4};
    // Without a battery only the memory and CPU rows appear. 4 of 16 GiB shows as 4.00 and 16.0,
    // CPU 12.4 rounds to 12%, and the core count comes from the four per-core figures.
    const QList<ShareCardContent::Stat> plain = shareCardStats(s);
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(plain[0], (ShareCardContent::Stat{"Memory", "4.00 GB", "of 16.0 GB"}));
    EXPECT_EQ(plain[1], (ShareCardContent::Stat{"CPU", "12%", "4 cores"}));
    s.battery.present = true;
    s.battery.health = 87.9;
    const QList<ShareCardContent::Stat> withBattery = shareCardStats(s);
    ASSERT_EQ(withBattery.size(), 3);
    // Health 87.9 reads 87%, so it is cut, not rounded.
    EXPECT_EQ(withBattery[2], (ShareCardContent::Stat{"Battery", "87%", "health"}));

    // An empty computer name falls back to Computer, joined to the chip name by a middle dot.
    EXPECT_EQ(ShareCardContent::make(s, HealthReport{}, QString(), QStringLiteral("Ryzen")).machine,
              QStringLiteral("Computer \u00B7 Ryzen"));
    EXPECT_EQ(ShareCardContent::make(s, HealthReport{}, QStringLiteral("Anna's Laptop"), QStringLiteral("Ryzen")).machine,
              QStringLiteral("Anna's Laptop \u00B7 Ryzen"));
}

TEST(ShareCard, RendersTheLayoutAtTwiceItsSizeInEitherLook)
{
    ShareCardContent content;
    content.label = QStringLiteral("Excellent");
    for (bool dark : {false, true}) {
        const QImage image = renderShareCard(content, dark);
        EXPECT_EQ(image.size(), QSize(2400, 1260));
        // The card's own grey fills it to the edges, whatever the window looks like.
        const int grey = qGray(image.pixel(2399, 1259));
        EXPECT_EQ(grey, dark ? 23 : 247) << dark;
    }
}

TEST(ShareCard, NamesTheFileAfterTheLocalTime)
{
    // Date and time are zero padded with dots between the time fields, and the time is used as the
    // local time it is given as.
    EXPECT_EQ(shareCardFileName(QDateTime(QDate(2026, 5, 4), QTime(9, 7, 3))),
              QStringLiteral("Orvalis 2026-05-04 at 09.07.03.png"));
}

class RecordingFileManager final : public FileManager {
public:
    // Records every reveal request and reports success, so tests can check what would be shown
    // without opening a window.
    bool reveal(const QStringList& paths) override
    {
        revealed.append(paths);
        return true;
    }
    QList<QStringList> revealed;
};

class FixedName final : public ComputerName {
public:
    QString localizedName() const override { return QStringLiteral("Workbench"); }
};

class ShareButtonTest : public testing::Test {
protected:
    // The downloads path points at a Downloads subfolder that the temporary folder does not
    // contain yet, so a save has to create it. The button is declared last, so every object its
    // environment points at is built before it and destroyed after it.
    ShareButtonTest()
    {
        ShareButton::Environment env;
        env.fileManager = &files;
        env.computerName = &name;
        env.chipName = [] { return QStringLiteral("Test CPU"); };
        env.downloadsFolder = [this] { return downloads.filePath(QStringLiteral("Downloads")); };
        button = std::make_unique<ShareButton>(*rig.model, std::move(env));
    }

    test::ModelRig rig;
    QTemporaryDir downloads;
    RecordingFileManager files;
    FixedName name;
    std::unique_ptr<ShareButton> button;
};

TEST_F(ShareButtonTest, SavesAPngIntoTheDownloadsFolderAndRevealsIt)
{
    button->saveAction()->trigger();
    const QString folder = downloads.filePath(QStringLiteral("Downloads"));
    const QString expected = QDir(folder).filePath(
        shareCardFileName(QDateTime::fromSecsSinceEpoch(qint64(rig.machine.clock.now().secondsSince1970))));
    EXPECT_EQ(button->lastSavedPath(), expected);
    const QImage saved(expected, "PNG");
    EXPECT_EQ(saved.size(), QSize(2400, 1260));
    ASSERT_EQ(files.revealed.size(), 1);
    EXPECT_EQ(files.revealed.front(), QStringList{expected});
    EXPECT_EQ(button->saved(), QStringLiteral("Saved to Downloads"));
    EXPECT_EQ(button->text(), QStringLiteral("Saved to Downloads"));

    // A second save within the same second replaces the first file.
    button->exportCard(false);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(expected).fileName()});

    // The confirmation goes after two seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !button->saved(); }, 10'000));
    EXPECT_EQ(button->text(), QStringLiteral("Share"));
}

TEST_F(ShareButtonTest, AFailedWriteShowsNothing)
{
    // A file where the folder should be: nothing can be written there.
    QFile blocker(downloads.filePath(QStringLiteral("Downloads")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The save fails because a file sits at the folder's path, so no confirmation text may appear
    // and no reveal may follow.
    button->exportCard(false);
    EXPECT_FALSE(button->saved());
    EXPECT_TRUE(files.revealed.isEmpty());
}

TEST_F(ShareButtonTest, CopyPutsTheImageOnTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    // Copying leaves the file manager alone; only the clipboard and the confirmation text change.
    button->copyAction()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(2400, 1260));
    EXPECT_EQ(button->saved(), QStringLiteral("Copied"));
    EXPECT_TRUE(files.revealed.isEmpty());
}

TEST_F(ShareButtonTest, ExportsTheDarkCardFromADarkWindow)
{
    QPalette dark = button->palette();
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, QColor(0xEB, 0xEB, 0xF0));
    button->setPalette(dark);
    // A dark window colour in the button's palette selects the dark card, whose corner reads 23.
    // QPalette(black, white) gives a white window, which selects the light card at 247.
    EXPECT_EQ(qGray(button->render().pixel(0, 0)), 23);
    button->setPalette(QPalette(Qt::black, Qt::white));
    EXPECT_EQ(qGray(button->render().pixel(0, 0)), 247);
}

} // namespace
} // namespace orvalis

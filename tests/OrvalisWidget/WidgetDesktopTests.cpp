/*
 * Tests the desktop widget host. WidgetPlacement is checked as pure geometry: where a new widget
 * goes among existing ones, and how a saved position no screen shows is pulled back. Host tests
 * build a WidgetHost from the WidgetHostTest fixture and watch it follow changes to the snapshot
 * file and the instances registry. QTRY macros poll because those changes are picked up
 * asynchronously. Further tests cover WidgetRegistry's refusal reasons, the window's transparency
 * with and without compositing, its accessible text, and LinkOpener's signals from a launcher
 * program.
 */
#include "OrvalisWidget/Host/LinkOpener.h"
#include "OrvalisWidget/Host/WidgetPlacement.h"
#include "OrvalisWidget/Host/WidgetWindow.h"
#include "platform/linux/widgetcenter/WidgetRegistry.h"
#include "tests/OrvalisWidget/WidgetHostFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace orvalis {
namespace {

// One 1920×1080 screen and the three widget sizes used throughout.
const QRect screen(0, 0, 1920, 1080);
const QSize small(170, 170), medium(364, 170), large(364, 382);

TEST(WidgetPlacement, NewWidgetsFillColumnsFromTheTopRightWithoutOverlapping)
{
    QList<QRect> placed;
    const QList<QSize> sizes{medium, small,  large, medium, small, large,
                             medium, medium, small, large,  small, medium};
    // Each widget is placed against all earlier ones and must fit the screen and overlap none of
    // them.
    for (const QSize& size : sizes) {
        const QRect rect(WidgetPlacement::freePosition(size, placed, {screen}), size);
        EXPECT_TRUE(screen.contains(rect)) << rect.x() << "," << rect.y();
        for (const QRect& other : placed)
            EXPECT_FALSE(other.intersects(rect)) << rect.x() << "," << rect.y();
        placed.append(rect);
    }
    // The first goes 24 px in from the top-right corner: x = 1920 − 24 − 364 = 1532, y = 24.
    EXPECT_EQ(placed[0].topLeft(), QPoint(1920 - 24 - 364, 24));
    // y = 24 + 170 + 24 = 218 and x = 1920 − 24 − 170 = 1726.
    EXPECT_EQ(placed[1].topLeft(), QPoint(1920 - 24 - 170, 24 + 170 + 24))
        << "below the first, right-aligned";
    // A widget the user dragged to the top-right corner is stepped around, not covered.
    const QRect dragged(QPoint(1700, 10), small);
    EXPECT_FALSE(
        dragged.intersects(QRect(WidgetPlacement::freePosition(medium, {dragged}, {screen}), medium)));
}

TEST(WidgetPlacement, ASavedPlaceNoScreenShowsIsPulledBack)
{
    // A second screen to the right of the first, starting at x = 1920.
    const QRect right(1920, 0, 1280, 1024);
    struct Case {
        QPoint saved;
        QSize size;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {{-186, 100}, small, {screen}, {0, 100}},
        {{99999, 99999}, medium, {screen}, {1920 - 364, 1080 - 170}},
        {{-300, 500}, medium, {screen}, {-300, 500}},        // 64 px still show: the user's choice
        {{2500, 300}, medium, {screen, right}, {2500, 300}}, // on the second screen
        {{2500, 300}, medium, {screen}, {1920 - 364, 300}},  // that screen was unplugged
    };
    // At -186 a 170 px widget lies wholly left of the screen and moves to x = 0; at 99999 both
    // axes pull back to the last fitting place, 1920 − 364 = 1556 and 1080 − 170 = 910.
    for (const Case& c : cases) {
        EXPECT_EQ(WidgetPlacement::onScreen(c.saved, c.size, c.screens), c.expected)
            << c.saved.x() << "," << c.saved.y();
    }
}

TEST_F(WidgetHostTest, ShowsANewSnapshotWhenTheFileChanges)
{
    writeSnapshot(40);
    WidgetHost host(setup());
    host.start();
    host.addWidget(WidgetFamily::systemMedium);
    ASSERT_TRUE(host.currentEntry().snapshot);
    writeSnapshot(61);
    // No reload signal and no reload date: the file's change alone is enough.
    QTRY_VERIFY_WITH_TIMEOUT(host.currentEntry().snapshot && host.currentEntry().snapshot->score == 61,
                             10000);
    // The window shows the host's new entry too, not the one from before the change.
    EXPECT_EQ(host.windows().front()->entry().snapshot->score, 61);
}

TEST_F(WidgetHostTest, ASavedPlaceOffEveryScreenIsPulledBackAndKept)
{
    // The registry is written before the host starts, so the saved place is read at start-up.
    QDir().mkpath(file("Widget"));
    ASSERT_TRUE(WidgetRegistry::write(
        file("Widget/instances.json"),
        {{{QStringLiteral("OrvalisWidget"), QStringLiteral("systemSmall")}, QPoint(-186, 40)}}));
    WidgetHost host(setup());
    host.start();
    ASSERT_EQ(host.windows().size(), 1u);
    EXPECT_EQ(host.windows().front()->pos(), QPoint(0, 40));
    // The corrected position is written back to the registry, not only applied to the window.
    EXPECT_EQ(WidgetRegistry::read(file("Widget/instances.json"))->first().position, QPoint(0, 40));
}

TEST_F(WidgetHostTest, KeepsWorkingWhateverHappensToTheRegistry)
{
    const QString registry = file("Widget/instances.json");
    WidgetHost host(setup());
    host.start();
    host.addWidget(WidgetFamily::systemSmall);
    ASSERT_EQ(host.windows().size(), 1u);

    // Deleted: the widget stays, and the file comes back.
    ASSERT_TRUE(QFile::remove(registry));
    // The host writes the file again, listing the one widget it still shows.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(registry), 10000);
    EXPECT_EQ(host.windows().size(), 1u);
    EXPECT_EQ(WidgetRegistry::read(registry)->size(), 1);

    // Edited in place (same file, no rename): the host follows the edit.
    {
        QFile edit(registry);
        ASSERT_TRUE(edit.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edit.write(R"([{"kind":"OrvalisWidget","family":"systemSmall","x":30,"y":30},)"
                   R"({"kind":"OrvalisWidget","family":"systemLarge","x":300,"y":30}])");
    }
    // The second entry in the edited list becomes a second window.
    QTRY_COMPARE_WITH_TIMEOUT(host.windows().size(), 2u, 10000);

    // Unreadable: what is shown stays shown.
    {
        QFile edit(registry);
        ASSERT_TRUE(edit.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edit.write("{not a list");
    }
    // No change is expected, so there is nothing to poll for; the test waits half a second and
    // then checks nothing closed.
    QTest::qWait(500);
    EXPECT_EQ(host.windows().size(), 2u);
}

TEST(WidgetRegistry, SaysWhyAFileCannotBeUsed)
{
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile out(path(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    write("good.json", R"([{"kind":"OrvalisWidget","family":"systemSmall"}])");
    write("bad.json", "[1,2");
    // One byte over maxBytes, all spaces, so only its size is at fault.
    write("large.json", QByteArray(WidgetRegistry::maxBytes + 1, ' '));
    // A link to the good file, so the refusal can only be for being a link.
    ASSERT_TRUE(QFile::link(path("good.json"), path("link.json")));
    ASSERT_TRUE(QDir().mkdir(path("folder.json")));

    EXPECT_EQ(WidgetRegistry::inspect(path("good.json")).widgets->size(), 1);
    const auto missing = WidgetRegistry::inspect(path("none.json"));
    // A missing file is flagged missing and reads as an empty list, whereas the refused files
    // below read as no list plus a problem text.
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(missing.widgets, QList<RegisteredWidget>{});
    const std::pair<const char*, const char*> refused[] = {
        {"bad.json", "not a list of widgets"},
        {"large.json", "larger than"},
        {"link.json", "symbolic link"},
        {"folder.json", "not a regular file"},
    };
    for (const auto& [name, problem] : refused) {
        const auto reading = WidgetRegistry::inspect(path(name));
        EXPECT_FALSE(reading.widgets) << name;
        EXPECT_TRUE(reading.problem.contains(QLatin1String(problem)))
            << name << ": " << qPrintable(reading.problem);
    }
}

TEST_F(WidgetHostTest, WidgetsAreSquareAndOpaqueWithoutACompositingManager)
{
    writeSnapshot(90);
    for (const bool compositing : {true, false}) {
        // Each pass builds a new host after setting compositing_, so the two windows share
        // nothing.
        compositing_ = compositing;
        WidgetHost host(setup());
        host.start();
        host.addWidget(WidgetFamily::systemSmall);
        WidgetWindow& window = *host.windows().back();
        EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), compositing);
        const QImage picture = window.grab().toImage();
        // With compositing the corner pixel is see-through; without it the window is square and
        // opaque there.
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), compositing ? 0 : 255) << compositing;
    }
}

TEST_F(WidgetHostTest, AScreenReaderReadsTheScoreLabelAndSummary)
{
    WidgetSnapshot snapshot = widgetSnapshotPreview();
    snapshot.date = clock_.now();
    snapshot.score = 85;
    snapshot.label = QStringLiteral("Good");
    snapshot.fixes.resize(1);
    ASSERT_TRUE(WidgetShared::writeSnapshot(snapshot, file("Widget/widget.json")));
    WidgetHost host(setup());
    host.start();
    host.addWidget(WidgetFamily::systemMedium);
    const WidgetWindow& window = *host.windows().front();
    // The name joins score and label; the description counts the single fix in the singular.
    EXPECT_EQ(window.accessibleName(), QStringLiteral("Orvalis health score 85, Good"));
    EXPECT_EQ(window.accessibleDescription(), QStringLiteral("1 thing to fix"));
}

TEST(LinkOpener, SaysWhenALinkDidNotGetThrough)
{
    const QUrl link(QStringLiteral("orvalis://page/cpu"));
    struct Case {
        const char* program;
        bool opens;
        const char* reason;
    } cases[] = {
        {"true", true, ""},
        {"false", false, "exit status 1"},
        {"/nonexistent/xdg-open", false, "could not be started"},
    };
    // The program runs in place of a link launcher: true exits 0, false exits 1, and the third
    // path does not exist.
    for (const Case& c : cases) {
        LinkOpener opener(QString::fromLatin1(c.program));
        QSignalSpy opened(&opener, &LinkOpener::opened);
        QSignalSpy failed(&opener, &LinkOpener::failed);
        opener.open(link);
        // Waits until exactly one of the two signals has fired, then checks which.
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() + failed.count() == 1, 10000);
        EXPECT_EQ(opened.count(), c.opens ? 1 : 0) << c.program;
        if (!c.opens) {
            // The second argument of failed holds the reason, which must contain the expected
            // phrase.
            EXPECT_TRUE(failed.first().at(1).toString().contains(QLatin1String(c.reason))) << c.program;
        }
    }
}

} // namespace
} // namespace orvalis

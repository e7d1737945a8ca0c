#include "app/UI/Overview/OverviewTexts.h"
#include "app/UI/Overview/OverviewTileButton.h"
#include "tests/support/PaintedRegion.h"

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

const Date start = Date::fromSecondsSince1970(1'700'000'000);

// What a window holding `tile` alone shows.
QImage shownPixels(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage();
}

// The same tile painted whole in a fresh window of the same size.
QImage freshTile(const QSize& size, const OverviewTile& tile, const QList<HistoryPoint>& points)
{
    QWidget fresh;
    auto* reference = new OverviewTileButton(&fresh);
    reference->setGeometry(QRect(QPoint(), size));
    fresh.resize(size);
    reference->setTile(tile, points);
    fresh.show();
    if (!QTest::qWaitForWindowExposed(&fresh)) return {};
    QCoreApplication::processEvents();
    return shownPixels(fresh);
}

// What the window shows of a tile after it repainted only its changed parts, beside the same
// tile painted whole.
TEST(OverviewTileButton, RepaintingOnlyTheChangedPartsShowsTheWholeNewTile)
{
    const auto series = [&](double from, double step) {
        QList<HistoryPoint> points;
        for (int i = 0; i < 40; ++i) points.append({start.addingSeconds(2 * i), from + step * (i % 3)});
        return points;
    };
    SystemSnapshot before = SystemSnapshot::empty(start);
    before.cpu.total = 12;
    SystemSnapshot after = before;
    after.cpu.total = 87;
    SystemSnapshot loaded = after;
    loaded.cpu.load1 = 3.5;
    SystemSnapshot loadedOnly = before;
    loadedOnly.cpu.load1 = 3.5;

    struct Change {
        const char* name;
        OverviewTile tile;
        QList<HistoryPoint> points;
    };
    const Change changes[] = {
        {"line only", overviewTile(Metric::cpu, before), series(30, 20)},
        {"value and line", overviewTile(Metric::cpu, after), series(30, 20)},
        {"value only", overviewTile(Metric::cpu, after), series(10, 5)},
        // Parts that touch are repainted as one rectangle.
        {"value, detail and line", overviewTile(Metric::cpu, loaded), series(30, 20)},
        {"detail and line", overviewTile(Metric::cpu, loadedOnly), series(30, 20)},
    };
    for (const Change& change : changes) {
        QWidget shown;
        auto* tile = new OverviewTileButton(&shown);
        tile->setGeometry(0, 0, 300, tile->sizeHint().height());
        shown.resize(300, tile->height());
        tile->setTile(overviewTile(Metric::cpu, before), series(10, 5));
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        QCoreApplication::processEvents();

        tile->setTile(change.tile, change.points);
        QCoreApplication::processEvents();
        const QImage whole = freshTile(shown.size(), change.tile, change.points);
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(shownPixels(shown), whole) << change.name;
    }
}

// A line level at the value it held, its points moved on in time (and one more of them), paints
// the same: the tile leaves it as it is. Any other change of the line repaints it, and the window
// shows the whole new tile either way.
TEST(OverviewTileButton, ALevelLineMovedOnInTimeIsLeftAsItIs)
{
    const auto level = [](double value, int count, double from) {
        QList<HistoryPoint> points;
        for (int i = 0; i < count; ++i) points.append({start.addingSeconds(from + 2.001 * i), value});
        return points;
    };
    QList<HistoryPoint> bent = level(0, 41, 2);
    bent[20].value = 1;
    QList<HistoryPoint> backwards = level(0, 41, 2);
    backwards[20].date = backwards[19].date;
    const struct {
        const char* name;
        QList<HistoryPoint> points;
        bool repainted;
    } cases[] = {
        {"the same level, moved on", level(0, 41, 2), false},
        {"another level", level(3, 40, 2), true},
        {"no longer level", bent, true},
        {"two points at one instant", backwards, true},
        {"a single point", level(0, 1, 2), true},
    };
    SystemSnapshot snapshot = SystemSnapshot::empty(start);
    const OverviewTile tile = overviewTile(Metric::network, snapshot);
    for (const auto& c : cases) {
        QWidget shown;
        auto* button = new OverviewTileButton(&shown);
        button->setGeometry(0, 0, 300, button->sizeHint().height());
        shown.resize(300, button->height());
        button->setTile(tile, level(0, 40, 0));
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        QCoreApplication::processEvents();
        test::PaintedRegion painted(button);

        button->setTile(tile, c.points);
        QCoreApplication::processEvents();
        EXPECT_EQ(button->points(), c.points) << c.name;
        EXPECT_EQ(!painted.take().isEmpty(), c.repainted) << c.name;
        const QImage whole = freshTile(shown.size(), tile, c.points);
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(shownPixels(shown), whole) << c.name;
    }
}

} // namespace
} // namespace orvalis

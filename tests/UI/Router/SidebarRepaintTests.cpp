#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Router/ContentView.h"
#include "app/UI/Router/PageRegistry.h"
#include "app/UI/Router/SidebarModel.h"
#include "app/UI/Router/SidebarView.h"
#include "tests/Model/ModelRig.h"

#include <QApplication>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace orvalis {
namespace {

class SidebarRepaintTest : public testing::Test {
protected:
    SidebarRepaintTest()
    {
        view.resize(ContentView::minimumContentSize);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
    }

    void passWithCpu(double cpu)
    {
        rig.machine.cpu = cpu;
        rig.pass();
        QCoreApplication::processEvents();
    }

    QRect rowRect(SidebarItem item) const
    {
        const SidebarModel& rows = *view.sidebarModel();
        return view.sidebar()->visualRect(rows.index(rows.rowOf(item)));
    }

    // What the window shows after its partial repaints, and the same window painted whole.
    QImage onScreen() const
    {
        return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage paintedWhole() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    test::ModelRig rig;
    AppModel& model = *rig.model;
    Models models{model};
    PageRegistry pages;
    ContentView view{models, pages};
};

// A badge's change repaints only its own pixels, over whatever its row shows (highlight, hover,
// a new palette); the window must then look as if it had been painted whole.
TEST_F(SidebarRepaintTest, ABadgeChangeShowsWhatAWholeRepaintShows)
{
    struct Step {
        const char* name;
        std::function<void()> change;
        double cpu;
    };
    const Step steps[] = {
        {"narrower badge", [] {}, 5},
        {"wider badge", [] {}, 100},
        {"hovered row",
         [&] { QTest::mouseMove(view.sidebar()->viewport(), rowRect(SidebarItem::cpu).center()); }, 37},
        {"selected row", [&] { model.setSelection(SidebarItem::cpu); }, 8},
        {"new palette",
         [&] {
             QPalette palette = view.sidebar()->palette();
             palette.setColor(QPalette::Base, QColor(40, 44, 52));
             palette.setColor(QPalette::Text, QColor(230, 230, 230));
             palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
             palette.setColor(QPalette::Highlight, QColor(200, 60, 60));
             view.sidebar()->setPalette(palette);
         },
         64},
        {"two rows at once",
         [&] {
             rig.machine.memory.total = 16ull << 30;
             rig.machine.memory.app = 6ull << 30;
         },
         12},
    };
    // What the sidebar repaints.
    struct PaintedArea : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } painted;
    view.sidebar()->viewport()->installEventFilter(&painted);
    // The first pass is a raw sample whose badges are dashes.
    passWithCpu(1);
    for (const Step& step : steps) {
        step.change();
        QCoreApplication::processEvents();
        painted.region = {};
        passWithCpu(step.cpu);
        ASSERT_EQ(view.sidebarModel()->badge(SidebarItem::cpu), QString::number(int(step.cpu)) + u'%')
            << step.name;
        // Every repainted piece is badge-sized, the cpu row's among them.
        const QRect row = rowRect(SidebarItem::cpu);
        EXPECT_TRUE(painted.region.intersects(row)) << step.name;
        for (const QRect& piece : painted.region)
            EXPECT_LT(piece.width(), row.width() / 2) << step.name << ": more than a badge";
        EXPECT_EQ(onScreen(), paintedWhole()) << step.name;
    }
}

// A pass announces exactly the rows whose badge text changed, neighbours as one range, and
// nothing when every badge holds still.
TEST(SidebarModelTest, APassNamesOnlyTheRowsWhoseBadgeChanged)
{
    test::ModelRig rig;
    SidebarModel rows(*rig.model);
    rig.machine.cpu = 5;
    rig.pass();
    rig.pass();
    const int cpu = rows.rowOf(SidebarItem::cpu);
    const int memory = rows.rowOf(SidebarItem::memory);
    struct Step {
        const char* name;
        std::function<void()> change;
        QList<std::pair<int, int>> ranges;
    };
    const Step steps[] = {
        {"nothing moved", [] {}, {}},
        {"processor", [&] { rig.machine.cpu = 7; }, {{cpu, cpu}}},
        {"processor and memory",
         [&] {
             rig.machine.cpu = 9;
             rig.machine.memory.total = 16ull << 30;
             rig.machine.memory.app = 4ull << 30;
         },
         {{cpu, memory}}},
        {"memory alone", [&] { rig.machine.memory.app = 8ull << 30; }, {{memory, memory}}},
    };
    for (const Step& step : steps) {
        step.change();
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        rig.pass();
        QList<std::pair<int, int>> ranges;
        for (const QList<QVariant>& signal : changed) {
            EXPECT_EQ(signal.at(2).value<QList<int>>(), QList<int>{SidebarModel::BadgeRole}) << step.name;
            ranges.append({signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row()});
        }
        EXPECT_EQ(ranges, step.ranges) << step.name;
    }
}

// A pass's signals announce its badges once, at its end; a change outside a pass shows at once.
TEST(SidebarModelTest, BadgesFollowChangesInAndOutsideAPass)
{
    test::ModelRig rig;
    SidebarModel rows(*rig.model);
    rig.pass();
    rig.pass();
    const int alerts = rows.rowOf(SidebarItem::alerts);
    const auto shown = [&](int row) { return rows.data(rows.index(row), SidebarModel::BadgeRole).toString(); };
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    // Read back while the pass is still going out: the badge has not moved yet.
    QString duringPass;
    QObject::connect(rig.model.get(), &AppModel::snapshotChanged, &rows,
                     [&] { duringPass = shown(rows.rowOf(SidebarItem::cpu)); });
    const QString before = shown(rows.rowOf(SidebarItem::cpu));
    rig.machine.cpu = 61;
    rig.pass();
    EXPECT_EQ(duringPass, before);
    EXPECT_EQ(shown(rows.rowOf(SidebarItem::cpu)), "61%");
    EXPECT_FALSE(changed.isEmpty());

    changed.clear();
    HealthAlert alert;
    alert.title = QStringLiteral("Hot");
    rig.model->insertAlert(alert);
    EXPECT_EQ(shown(alerts), "1");
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), alerts);
}

// The list keeps where its rows lie; it must give the list's own answer after whatever moved
// them: a hidden row, new spacing, a new size, a scroll bar taking room, a scroll.
TEST(SidebarViewTest, KeptRowPlacesFollowTheListsLayout)
{
    test::ModelRig rig;
    SidebarModel rows(*rig.model);
    SidebarView list;
    list.setModel(&rows);
    list.resize(220, 700);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"shown", [] {}},
        {"hidden row", [&] { list.setRowHidden(rows.rowOf(SidebarItem::memory), true); }},
        {"wider spacing", [&] { list.setSpacing(3); }},
        {"shorter than its rows", [&] { list.resize(200, 160); }},
        {"scrolled", [&] { list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum()); }},
        {"tall again", [&] { list.resize(260, 800); }},
    };
    for (const Step& step : steps) {
        // Asked once before the change, so a kept answer would be there to go stale.
        for (int row = 0; row < rows.rowCount(); ++row) list.visualRect(rows.index(row));
        step.change();
        QCoreApplication::processEvents();
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QModelIndex index = rows.index(row);
            EXPECT_EQ(list.visualRect(index), list.QListView::visualRect(index)) << step.name << ", row " << row;
        }
    }
}

// Row pictures are drawn once per look and device ratio: a second window pass at the same ratio
// draws none anew, another ratio draws its own.
TEST_F(SidebarRepaintTest, RowPicturesFollowTheDeviceRatio)
{
    QListView& list = *view.sidebar();
    const auto render = [&](qreal ratio) {
        QImage image(list.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        list.render(&image);
        return image;
    };
    render(1);
    const qint64 atOne = PaintCache::renderCount();
    render(1);
    EXPECT_EQ(PaintCache::renderCount(), atOne);
    const QImage first = render(2);
    EXPECT_GT(PaintCache::renderCount(), atOne);
    const qint64 atTwo = PaintCache::renderCount();
    EXPECT_EQ(render(2), first);
    EXPECT_EQ(PaintCache::renderCount(), atTwo);
}

} // namespace
} // namespace orvalis

#include "app/Core/Values/CpuCores.h"
#include "app/UI/AppList/AppListModel.h"
#include "app/UI/AppList/AppListView.h"
#include "app/UI/AppList/AppListing.h"
#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/PendingQuit.h"
#include "tests/Model/ModelRig.h"
#include "tests/UI/AppList/AppListFixtures.h"
#include "tests/support/PaintedRegion.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace orvalis {
namespace {

using test::app;
using test::process;
using test::rowKeys;

QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

class AppListViewTest : public testing::Test {
protected:
    AppListViewTest() { Animations::setEnabled(false); }

    // Publishes a pass with these apps and these processes' identities.
    void publish(QList<AppUsage> apps, QHash<qint32, ProcessIdentity> identities)
    {
        Tick tick;
        tick.snapshot = SystemSnapshot::empty(rig.machine.clock.now());
        tick.snapshot.apps = std::move(apps);
        tick.processes.identities = std::move(identities);
        rig.model->apply(tick);
    }

    static void answer(QuitConfirmation& confirmation, bool confirm)
    {
        QMessageBox* box = confirmation.box();
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            const auto role = box->buttonRole(button);
            if ((confirm && role == QMessageBox::DestructiveRole) || (!confirm && role == QMessageBox::RejectRole)) {
                button->click();
                return;
            }
        }
        FAIL() << "no such button";
    }

    test::ModelRig rig;
};

TEST_F(AppListViewTest, MenusFollowTheEntry)
{
    publish({app("macOS", {process(50, "kernel_task", 3)}),
             app("Editor", {process(60, "editor", 2, {}, "/usr/bin/editor")}, QStringLiteral("/usr/share/applications/e.desktop")),
             app("tool", {process(70, "tool", 1)})},
            {});
    AppListView view(*rig.model, Metric::cpu);
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("3 apps \u00b7 3 processes"));
    EXPECT_EQ(view.summaryLabel()->textFormat(), Qt::PlainText);

    const auto system = view.contextMenu(0);
    EXPECT_TRUE(system->actions().isEmpty());
    EXPECT_EQ(actionTexts(view.contextMenu(1).get()),
              (QStringList{"Quit Editor\u2026", "Force Quit Editor\u2026", "-", "Show in File Manager"}));
    EXPECT_EQ(actionTexts(view.contextMenu(2).get()), (QStringList{"Quit tool\u2026", "Force Quit tool\u2026"}));

    // The system's processes can still be stopped one by one; no path, no file-manager item.
    view.listModel().toggle(QStringLiteral("macOS"));
    ASSERT_EQ(view.listModel().row(1).kind, AppListModel::Kind::process);
    EXPECT_EQ(actionTexts(view.contextMenu(1).get()), (QStringList{"Quit Process\u2026", "Force Quit Process\u2026"}));
}

TEST_F(AppListViewTest, ProcessQuitReachesOnlyTheProcessTheUserSaw)
{
    const QHash<qint32, ProcessIdentity> first{{500, {111, "/usr/bin/worker"}}, {501, {112, "/usr/bin/worker"}}};
    const AppUsage worker = app("worker", {process(500, "worker", 5), process(501, "worker", 4)});
    publish({worker}, first);
    AppListView view(*rig.model, Metric::cpu);
    view.listModel().toggle(QStringLiteral("proc:worker"));
    ASSERT_EQ(view.listModel().row(1).pid, 500);

    // Confirmed force quit: SIGKILL to that pid only, with the start time seen.
    view.contextMenu(1)->actions()[1]->trigger();
    EXPECT_EQ(view.confirmation().pending()->message, QStringLiteral("Process 500 will close. It gets no chance to save."));
    answer(view.confirmation(), true);
    ASSERT_EQ(rig.control.sent.size(), 1u);
    EXPECT_EQ(rig.control.sent[0], (test::RecordingControl::Sent{500, 111, SIGKILL}));

    // Cancelled: nothing.
    view.contextMenu(1)->actions()[0]->trigger();
    answer(view.confirmation(), false);
    EXPECT_EQ(rig.control.sent.size(), 1u);

    // The menu opened on the old process; before the user confirms, a pass finds another
    // process under the same pid.
    const auto menu = view.contextMenu(1);
    publish({worker}, {{500, {999, "/usr/bin/worker"}}, {501, {112, "/usr/bin/worker"}}});
    menu->actions()[0]->trigger();
    answer(view.confirmation(), true);
    EXPECT_EQ(rig.control.sent.size(), 1u);
}

TEST_F(AppListViewTest, PassesKeepSearchExpansionAndSelection)
{
    publish({app("a", {process(1, "one", 1)}), app("b", {process(2, "two", 2)})}, {});
    AppListView view(*rig.model, Metric::cpu);
    view.searchField()->setText(QStringLiteral("ONE"));
    ASSERT_EQ(view.listModel().rowCount(), 1);
    view.tree()->setCurrentIndex(view.listModel().index(0));
    view.listModel().toggle(QStringLiteral("proc:a"));
    publish({app("c", {process(3, "one more", 9)}), app("a", {process(1, "one", 1)})}, {});
    EXPECT_EQ(rowKeys(view.listModel()), (QStringList{"proc:c", "proc:a", "proc:a:1"}));
    EXPECT_EQ(view.tree()->currentIndex().row(), 1);
    EXPECT_EQ(view.summaryLabel()->text(), QStringLiteral("2 apps \u00b7 2 processes"));

    AppListView limited(*rig.model, Metric::cpu, 1);
    EXPECT_EQ(limited.searchField(), nullptr);
    EXPECT_EQ(limited.listModel().rowCount(), 1);
}

// The summary line is worded anew only when its counts change or the language does; every pass
// still reaches it, and the rows show each pass's figures.
TEST_F(AppListViewTest, PassesReachTheSummaryAndTheFigures)
{
    setCpuCoresForTesting(1);
    const auto apps = [](int count, int processesOfFirst, double figure) {
        QList<AppUsage> list;
        QList<ProcessUsage> first;
        for (int i = 0; i < processesOfFirst; ++i) first.append(process(100 + i, u"w"_qs, i == 0 ? figure : 0));
        list.append(app(u"first"_qs, first));
        for (int i = 1; i < count; ++i) list.append(app(QString::number(i), {process(i, u"p"_qs, 0.5)}));
        return list;
    };
    publish(apps(2, 1, 5), {});
    AppListView view(*rig.model, Metric::cpu);
    struct Pass {
        int apps;
        int processesOfFirst;
        double figure;
        const char16_t* summary;
    };
    const Pass passes[] = {
        {2, 1, 6, u"2 apps \u00b7 2 processes"},
        {2, 1, 7, u"2 apps \u00b7 2 processes"},
        {2, 3, 7, u"2 apps \u00b7 4 processes"},
        {5, 3, 8, u"5 apps \u00b7 7 processes"},
        {1, 3, 8, u"1 app \u00b7 3 processes"},
        {1, 1, 9, u"1 app \u00b7 1 process"},
    };
    for (const Pass& pass : passes) {
        publish(apps(pass.apps, pass.processesOfFirst, pass.figure), {});
        EXPECT_EQ(view.summaryLabel()->text(), QStringView(pass.summary));
        EXPECT_EQ(view.listModel().row(0).figure, pass.figure);
        EXPECT_EQ(view.listModel().rowCount(), pass.apps);
    }

    // Stands in for a catalogue of the user's language.
    class German : public QTranslator {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            if (QByteArrayView(context) != "Orvalis") return QString();
            if (QByteArrayView(source) == "%lld app") return u"%lld App"_qs;
            if (QByteArrayView(source) == "%lld process") return u"%lld Prozess"_qs;
            return QString();
        }
    } german;
    QCoreApplication::installTranslator(&german);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    publish(apps(1, 1, 9), {});
    EXPECT_EQ(view.summaryLabel()->text(), u"1 App \u00b7 1 Prozess");
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    publish(apps(1, 1, 9), {});
    EXPECT_EQ(view.summaryLabel()->text(), u"1 app \u00b7 1 process");
    setCpuCoresForTesting(0);
}

using test::PaintedRegion;

// Counts the requests to lay a widget out anew.
struct LayoutRequests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

// The live list is repainted on every pass; only the places whose picture changed may be, and
// a pass that only reorders apps must not lay the list out anew.
TEST_F(AppListViewTest, APassRepaintsOnlyThePlacesThatChanged)
{
    const auto apps = [](const QList<std::pair<QString, double>>& figures) {
        QList<AppUsage> list;
        qint32 pid = 10;
        for (const auto& [name, figure] : figures) list.append(app(name, {process(pid++, name, figure)}));
        return list;
    };
    publish(apps({{"a", 40}, {"b", 30}, {"c", 20}, {"d", 2}, {"e", 1}, {"f", 1}}), {});
    AppListView view(*rig.model, Metric::cpu);
    view.resize(600, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTreeView* tree = view.tree();
    tree->setCurrentIndex(view.listModel().index(2)); // "c"
    const auto settle = [&] {
        QCoreApplication::processEvents();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&view, &request);
    };
    settle();
    // The view measures its first row anew the first time that row changes, and repaints all.
    publish(apps({{"a", 41}, {"b", 30}, {"c", 20}, {"d", 2}, {"e", 1}, {"f", 1}}), {});
    settle();
    PaintedRegion painted(tree->viewport());
    QSignalSpy layouts(&view.listModel(), &QAbstractItemModel::layoutChanged);
    const auto rows = [&](const QList<int>& indexes) {
        QRegion region;
        for (const int row : indexes) region += tree->visualRect(view.listModel().index(row));
        return region;
    };

    // "b" and "c" trade places: their two places change, and the selection goes with "c".
    publish(apps({{"a", 41}, {"c", 30}, {"b", 20}, {"d", 2}, {"e", 1}, {"f", 1}}), {});
    settle();
    EXPECT_EQ(painted.take(), rows({1, 2}));
    EXPECT_EQ(tree->currentIndex().row(), 1);
    EXPECT_EQ(layouts.count(), 0);

    // A new top figure moves the bars that end elsewhere; the smallest bars are a dot either way.
    // Names, icons and counts hold still: only the figures' part of those places is repainted.
    publish(apps({{"a", 50}, {"c", 30}, {"b", 20}, {"d", 2}, {"e", 1}, {"f", 1}}), {});
    settle();
    const QRegion figures = painted.take();
    EXPECT_TRUE((figures - rows({0, 1, 2})).isEmpty());
    for (const int row : {0, 1, 2}) {
        const QRect place = tree->visualRect(view.listModel().index(row));
        EXPECT_TRUE(figures.intersects(place)) << row;
        EXPECT_LT((figures & place).boundingRect().width(), place.width() / 2) << row;
    }
    // What the window shows after those partial repaints is what a whole repaint shows.
    const auto onScreen = [&] {
        return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(onScreen(), view.grab().toImage().convertToFormat(QImage::Format_RGB32));
    painted.take(); // the whole paint of the comparison
    // The same with the selected place among them, and a count that changes with a figure.
    // The summary's counts change with it, which lays nothing around them out anew, not even
    // the counts' own box, yet shows the new counts.
    LayoutRequests requests;
    view.installEventFilter(&requests);
    view.summaryLabel()->parentWidget()->installEventFilter(&requests);
    PaintedRegion summaryPainted(view.summaryLabel());
    const QString summary = view.summaryLabel()->text();
    QList<AppUsage> next = apps({{"a", 60}, {"c", 25}, {"b", 20}, {"d", 2}, {"e", 1}, {"f", 1}});
    next[1].processes.append(process(99, "c", 0));
    publish(next, {});
    settle();
    EXPECT_NE(view.summaryLabel()->text(), summary);
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(summaryPainted.take(), QRegion(view.summaryLabel()->rect()));
    const QRegion mixed = painted.take();
    const QRect counted = tree->visualRect(view.listModel().index(1));
    EXPECT_EQ(mixed & counted, QRegion(counted));
    EXPECT_TRUE((mixed - rows({0, 1, 2})).isEmpty());
    EXPECT_FALSE(mixed.contains(tree->visualRect(view.listModel().index(0)).topLeft()));
    EXPECT_EQ(onScreen(), view.grab().toImage().convertToFormat(QImage::Format_RGB32));

    // "f" ends as "g" starts: only the place that changed hands is repainted, without a layout.
    painted.take();
    next[5] = app("g", {process(70, "g", 1)});
    publish(next, {});
    settle();
    EXPECT_EQ(painted.take(), rows({5}));
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(onScreen(), view.grab().toImage().convertToFormat(QImage::Format_RGB32));

    // The top two trade places, and back: the first row among the changed ones (the first time
    // the tree measures that row anew, and repaints all).
    for (const bool measured : {false, true}) {
        painted.take();
        std::swap(next[0].processes[0].cpu, next[1].processes[0].cpu);
        publish(next, {});
        settle();
        const QRegion swapped = painted.take();
        if (measured) {
            EXPECT_EQ(swapped, rows({0, 1}));
        }
        EXPECT_EQ(onScreen(), view.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // Nothing new, nothing painted (the whole paints of the comparisons above aside).
    painted.take();
    publish(next, {});
    settle();
    EXPECT_TRUE(painted.take().isEmpty());
}

// The page scrolls the list, which is as tall as its rows: places out of sight are not
// repainted when they change, and show what they hold now once scrolled into view.
TEST_F(AppListViewTest, PlacesOutOfSightShowTheirNewContentWhenScrolledIn)
{
    const auto apps = [](double last, int lastCount) {
        QList<AppUsage> list;
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("app%1").arg(i, 2, 10, QLatin1Char('0'));
            list.append(app(name, {process(100 + i, name, 40 - i)}));
        }
        list[19].processes[0].cpu = last;
        for (int extra = 0; extra < lastCount; ++extra) list[19].processes.append(process(200 + extra, "extra", 0));
        return list;
    };
    publish(apps(1, 0), {});
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* view = new AppListView(*rig.model, Metric::cpu);
    scroll.setWidget(view);
    scroll.resize(600, 300);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));
    QCoreApplication::processEvents();
    QTreeView* tree = view->tree();
    PaintedRegion painted(tree->viewport());
    const QRect last = tree->visualRect(view->listModel().index(19));
    ASSERT_GT(tree->viewport()->mapTo(&scroll, last.topLeft()).y(), scroll.height());

    // The last app's figure moves, then its process count: both out of sight.
    for (const auto& [figure, count] : {std::pair{1.5, 0}, std::pair{1.5, 2}}) {
        publish(apps(figure, count), {});
        QCoreApplication::processEvents();
        EXPECT_TRUE(painted.take().isEmpty()) << count;
    }
    const auto scrollTo = [&](int value) {
        scroll.verticalScrollBar()->setValue(value);
        QCoreApplication::processEvents();
    };
    const int bottom = scroll.verticalScrollBar()->maximum();
    scrollTo(bottom);
    EXPECT_TRUE(painted.take().intersects(last));
    const auto onScreen = [&] {
        return scroll.screen()->grabWindow(scroll.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto whole = [&] { return scroll.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(onScreen(), whole());

    // Its bar seen at one length, made short out of sight, then moved near the length seen: the
    // place shows the new bar whole, not what was seen before with the new end on it.
    for (const auto& [figure, seen] : {std::pair{12.0, true}, std::pair{2.0, false}, std::pair{11.5, true}}) {
        scrollTo(seen ? bottom : 0);
        publish(apps(figure, 2), {});
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(onScreen(), whole());
}

} // namespace
} // namespace orvalis

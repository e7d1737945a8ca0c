#include "app/Core/Values/CpuCores.h"
#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListModel.h"
#include "app/UI/AppList/AppListTree.h"
#include "app/UI/AppList/AppListing.h"
#include "app/UI/Kit/IconCache.h"
#include "tests/UI/AppList/AppListFixtures.h"
#include "tests/support/PaintedRegion.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace orvalis {
namespace {

using test::app;
using test::process;

// Every entry has a picture of its own: a plain square of one colour.
class SquareIcons final : public IconProvider {
public:
    explicit SquareIcons(QColor color) : color_(color) {}
    QIcon iconForPath(const QString&) override
    {
        QPixmap square(64, 64);
        square.fill(color_);
        return QIcon(square);
    }

private:
    QColor color_;
};

void setUpLikeTheList(QTreeView& tree, AppListModel& model)
{
    tree.setModel(&model);
    tree.setItemDelegate(new AppListDelegate(&tree));
    AppListTree::setUpAsList(tree);
    tree.resize(560, 520);
}

// A list's tree alone in a window, away from the pointer: what it repaints, and what the window
// shows against what a whole repaint shows.
struct ShownTree {
    explicit ShownTree(AppListModel& model)
    {
        setUpLikeTheList(tree, model);
        tree.move(700, 400);
        tree.show();
    }
    bool ready()
    {
        if (!QTest::qWaitForWindowExposed(&tree) || tree.viewport()->underMouse()) return false;
        settle();
        return true;
    }
    // Runs the repaint the window has asked for.
    void settle()
    {
        QCoreApplication::processEvents();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&tree, &request);
    }
    QImage onScreen() const
    {
        return tree.screen()->grabWindow(tree.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage whole() { return tree.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRect place(int row) const { return tree.visualRect(tree.model()->index(row, 0)); }

    AppListTree tree;
};

// While no row is under the pointer the list's tree paints its rows itself; what it paints is
// what the stock tree paints through the same delegate, whatever the rows hold and whichever is
// selected, and a change of icon shows at once.
TEST(AppListTree, PaintsItsRowsAsTheStockTreeDoes)
{
    setCpuCoresForTesting(1);
    QList<ProcessUsage> many;
    for (int pid = 100; pid < 100 + AppListing::maximumProcessRows + 2; ++pid) many.append(process(pid, "worker", 0.5));
    AppListModel model(Metric::cpu);
    model.setApps({app("Editor", {process(60, "editor", 30, {8080, 443}), process(61, "a rather long helper name", 2)},
                       QStringLiteral("/nonexistent/editor.desktop")),
                   app("tool", {process(70, "tool", 10)}), app(AppUsage::systemOwnerKey.toString(), {process(1, "init", 1)}),
                   app("farm", many), app(QCoreApplication::applicationName(), {process(80, "self", 50)})});
    // Each tree in a window of its own, beside a field that can take the focus from it.
    QWidget ownWindow;
    QWidget stockWindow;
    auto& own = *new AppListTree(&ownWindow);
    auto& stock = *new QTreeView(&stockWindow);
    for (QTreeView* tree : {static_cast<QTreeView*>(&own), &stock}) {
        setUpLikeTheList(*tree, model);
        auto* field = new QLineEdit(tree->parentWidget());
        field->setObjectName(QStringLiteral("field"));
        field->move(0, tree->height());
        tree->window()->resize(tree->width(), tree->height() + 40);
        tree->window()->move(700, 400); // away from the pointer
        tree->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree->window()));
    }
    ASSERT_FALSE(own.viewport()->underMouse());
    const auto select = [&](int row) {
        for (QTreeView* tree : {static_cast<QTreeView*>(&own), &stock}) tree->setCurrentIndex(model.index(row));
    };
    QImage before;
    const QList<std::pair<const char*, std::function<void()>>> steps = {
        {"closed", [] {}},
        {"editor open", [&] { model.toggle(QStringLiteral("/nonexistent/editor.desktop")); }},
        {"process selected", [&] { select(2); }},
        {"farm open, app selected", [&] {
             model.toggle(QStringLiteral("proc:farm"));
             select(4);
         }},
        {"another look when active", [&] {
             QPalette look = own.palette();
             look.setColor(QPalette::Active, QPalette::Highlight, QColor(200, 40, 90));
             look.setColor(QPalette::Inactive, QPalette::Highlight, QColor(40, 90, 200));
             for (QTreeView* tree : {static_cast<QTreeView*>(&own), &stock}) tree->setPalette(look);
         }},
        {"own icons", [] { IconCache::setProvider(std::make_unique<SquareIcons>(QColor(220, 30, 40))); }},
        {"other icons", [] { IconCache::setProvider(std::make_unique<SquareIcons>(QColor(20, 160, 40))); }},
        {"window icon", [] { QGuiApplication::setWindowIcon(SquareIcons(QColor(20, 40, 160)).iconForPath({})); }},
    };
    // A tree painted while another window is active, while its own window is active with the
    // field focused, and while it has the focus itself.
    enum class Focus { elsewhere, field, tree };
    QWidget elsewhere;
    elsewhere.move(0, 0);
    elsewhere.show();
    const auto grab = [&](QTreeView& tree, Focus focus) {
        QWidget& active = focus == Focus::elsewhere ? elsewhere : *tree.window();
        active.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&active));
        if (focus == Focus::field) tree.window()->findChild<QLineEdit*>(QStringLiteral("field"))->setFocus();
        if (focus == Focus::tree) tree.setFocus();
        EXPECT_EQ(tree.hasFocus(), focus == Focus::tree);
        return tree.grab().toImage();
    };
    for (const auto& [step, change] : steps) {
        change();
        const QImage painted = grab(own, Focus::elsewhere);
        EXPECT_EQ(painted, grab(stock, Focus::elsewhere)) << step;
        for (const Focus focus : {Focus::field, Focus::tree})
            EXPECT_EQ(grab(own, focus), grab(stock, focus)) << step << ", focus " << int(focus);
        EXPECT_NE(painted, before) << step;
        before = painted;
    }
    IconCache::setProvider(nullptr);
    QGuiApplication::setWindowIcon({});
}

// Apps that trade places while no row is selected or hovered repaint their texts, bars and
// figures, not their chevrons and icons, and the window shows what a whole repaint shows; with a
// row selected, whose backdrop goes with it, the places are repainted whole.
TEST(AppListTree, AppsTradingPlacesRepaintWhatTheyShowAnew)
{
    setCpuCoresForTesting(1);
    AppListModel model(Metric::cpu);
    const auto pass = [&](double a, double b) {
        model.setApps({app("a", {process(1, "a", a)}), app("b", {process(2, "b", b), process(3, "b", 1)}),
                       app("c", {process(4, "c", 1)})});
    };
    pass(40, 30);
    ShownTree shown(model);
    ASSERT_TRUE(shown.ready());
    AppListTree& tree = shown.tree;
    const auto settle = [&] { shown.settle(); };
    test::PaintedRegion painted(tree.viewport());
    const QRect first = shown.place(0);
    const QRect second = shown.place(1);
    const auto label = [](const QRect& row) { return AppListDelegate::labelArea(row, AppListModel::Kind::app); };
    ASSERT_LT(label(first).width(), first.width() - 40);

    pass(30, 40);
    settle();
    EXPECT_EQ(painted.take(), QRegion(label(first)) + label(second));
    EXPECT_EQ(model.row(0).appId, QStringLiteral("proc:b"));
    EXPECT_EQ(shown.onScreen(), shown.whole());
    painted.take();

    // An app with an icon of its own takes the second place: that place is repainted whole.
    model.setApps({app("b", {process(2, "b", 40), process(3, "b", 1)}),
                   app("d", {process(5, "d", 35)}, QStringLiteral("/nonexistent/d.desktop")),
                   app("c", {process(4, "c", 1)})});
    settle();
    EXPECT_EQ(painted.take() & second, QRegion(second));
    EXPECT_EQ(shown.onScreen(), shown.whole());
    pass(30, 40);
    settle();
    painted.take();

    tree.setCurrentIndex(model.index(2));
    settle();
    painted.take();
    pass(40, 30);
    settle();
    EXPECT_EQ(painted.take(), QRegion(first | second));
    EXPECT_EQ(shown.onScreen(), shown.whole());
}

// An app that starts or ends moves the places below it: those are repainted, the places above
// it are not (the tree lays its rows out anew, which would repaint every row), a place the
// list no longer reaches is cleared, and the window shows what a whole repaint shows.
TEST(AppListTree, AppsComingAndGoingRepaintOnlyThePlacesBelow)
{
    setCpuCoresForTesting(1);
    AppListModel model(Metric::cpu);
    const auto pass = [&](bool withNewcomer) {
        QList<AppUsage> apps{app("a", {process(1, "a", 40)}), app("b", {process(2, "b", 30)}),
                             app("c", {process(3, "c", 20)})};
        if (withNewcomer) apps.append(app("n", {process(4, "n", 25)}));
        model.setApps(apps);
    };
    pass(false);
    ShownTree shown(model);
    ASSERT_TRUE(shown.ready());
    test::PaintedRegion painted(shown.tree.viewport());
    const QRect above = shown.place(0) | shown.place(1);
    const QRect third = shown.place(2);

    pass(true);
    shown.settle();
    ASSERT_EQ(model.rowCount(), 4);
    const QRect fourth = shown.place(3);
    EXPECT_EQ(painted.take(), QRegion(AppListDelegate::labelArea(third, AppListModel::Kind::app)) + fourth);
    EXPECT_EQ(shown.onScreen(), shown.whole());
    painted.take();

    pass(false);
    shown.settle();
    const QRegion repainted = painted.take();
    EXPECT_TRUE((repainted & above).isEmpty());
    EXPECT_TRUE(repainted.contains(AppListDelegate::labelArea(third, AppListModel::Kind::app)));
    EXPECT_TRUE(repainted.contains(fourth));
    EXPECT_EQ(shown.onScreen(), shown.whole());
}

// A figure that moves repaints its line and, of its bar, only the stretch between the old and
// the new end, wherever those ends fall (no fill, a dot drawn as a path, a fill copied from
// pictures); the window then shows what a whole repaint shows, also after places changed hands,
// the scale moved or the row was selected.
TEST(AppListTree, MovingFiguresRepaintTheirBarsOnlyBetweenTheEnds)
{
    setCpuCoresForTesting(1);
    AppListModel model(Metric::cpu);
    double top = 100;
    QList<AppUsage> apps;
    const auto pass = [&](double mover, bool newcomer = false) {
        apps = {app("top", {process(1, "top", top)}), app("mover", {process(2, "mover", mover)}),
                app("low", {process(3, "low", 0.2)})};
        if (newcomer) apps.append(app("new", {process(4, "new", 99)}));
        model.setApps(apps);
    };
    pass(50);
    ShownTree shown(model);
    ASSERT_TRUE(shown.ready());
    test::PaintedRegion painted(shown.tree.viewport());
    const auto moverPlace = [&] {
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.row(row).appId == QStringLiteral("proc:mover")) return shown.place(row);
        return QRect();
    };
    // The first move finds nothing known of the bars shown, and repaints them whole.
    pass(51);
    shown.settle();
    ASSERT_EQ(shown.onScreen(), shown.whole());
    painted.take();

    struct Step {
        const char* name;
        std::function<void()> change;
        bool barStartKept; // the bar's first columns hold still
    };
    const QList<Step> steps = {
        {"grows a little", [&] { pass(53.4); }, true},
        {"shrinks a little", [&] { pass(47.25); }, true},
        {"to none", [&] { pass(0); }, false},
        {"from none", [&] { pass(30); }, false},
        {"to a dot", [&] { pass(0.4); }, false},
        {"from a dot", [&] { pass(70); }, false},
        {"nearly full", [&] { pass(99.9); }, true},
        {"selected", [&] {
             shown.tree.setCurrentIndex(model.index(1));
             shown.settle();
             painted.take();
             pass(90);
         }, true},
        {"a newcomer takes its place", [&] { pass(80, true); }, false},
        {"then moves in its new place", [&] { pass(82, true); }, true},
        {"the scale moves", [&] {
             top = 120;
             pass(82, true);
         }, false},
        {"after the scale", [&] { pass(60, true); }, true},
        // Painted through the stock tree's own row painting, which shows the row hovered.
        {"hovered", [&] {
             QTest::mouseMove(shown.tree.viewport(), moverPlace().center());
             ASSERT_TRUE(QTest::qWaitFor([&] { return shown.tree.viewport()->underMouse(); }));
             shown.settle();
             painted.take();
             top = 130;
             pass(64, true);
         }, false},
    };
    for (const Step& step : steps) {
        step.change();
        shown.settle();
        const QRegion repainted = painted.take();
        const QRect place = moverPlace();
        const QRect figure = AppListDelegate::figureArea(place, AppListModel::Kind::app);
        EXPECT_TRUE(repainted.intersects(figure)) << step.name;
        if (step.barStartKept) {
            // The bar begins a little right of the figure area's left edge, half-way down it.
            const QPoint barStart(figure.left() + 8, figure.center().y());
            EXPECT_TRUE(((repainted & place) - figure).isEmpty()) << step.name;
            EXPECT_FALSE(repainted.contains(barStart)) << step.name;
        }
        EXPECT_EQ(shown.onScreen(), shown.whole()) << step.name;
        painted.take();
    }
}

} // namespace
} // namespace orvalis

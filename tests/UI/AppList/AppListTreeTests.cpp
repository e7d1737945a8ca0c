#include "app/Core/Model/CpuCores.h"
#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListModel.h"
#include "app/UI/AppList/AppListTree.h"
#include "app/UI/AppList/AppListing.h"
#include "app/UI/Kit/IconCache.h"
#include "tests/UI/AppList/AppListFixtures.h"

#include <QPixmap>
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
                   app("farm", many)});
    AppListTree own;
    QTreeView stock;
    for (QTreeView* tree : {static_cast<QTreeView*>(&own), &stock}) {
        setUpLikeTheList(*tree, model);
        tree->move(700, 400); // away from the pointer
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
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
        {"own icons", [] { IconCache::setProvider(std::make_unique<SquareIcons>(QColor(220, 30, 40))); }},
        {"other icons", [] { IconCache::setProvider(std::make_unique<SquareIcons>(QColor(20, 160, 40))); }},
    };
    for (const auto& [step, change] : steps) {
        change();
        const QImage painted = own.grab().toImage();
        EXPECT_EQ(painted, stock.grab().toImage()) << step;
        EXPECT_NE(painted, before) << step;
        before = painted;
    }
    IconCache::setProvider(nullptr);
}

} // namespace
} // namespace orvalis

#include "app/Core/Values/CpuCores.h"
#include "app/UI/AppList/AppListModel.h"
#include "app/UI/AppList/AppListing.h"
#include "tests/UI/AppList/AppListFixtures.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis {
namespace {

using test::app;
using test::process;
using test::rowKeys;

QStringList names(const QList<AppUsage>& apps, const QList<qsizetype>& indexes)
{
    QStringList out;
    for (const qsizetype i : indexes) out.append(apps[i].name);
    return out;
}

TEST(AppListing, OrderSearchAndLimit)
{
    setCpuCoresForTesting(1);
    const QList<AppUsage> apps{
        app("beta", {process(1, "b", 10)}),    app("Zed", {process(2, "z", 10)}),
        app("alpha", {process(3, "a", 10)}),   app("big", {process(4, "worker", 50)}),
        app("alpha", {process(5, "a2", 10)}), app("idle", {process(6, "Helper Daemon", 0)}),
    };
    struct Case {
        QString search;
        std::optional<int> limit;
        QStringList expected;
    };
    const QList<Case> cases{
        // Larger first; equal figures by name in code-unit order (upper case before lower case);
        // equal names keep the snapshot's order.
        {{}, {}, {"big", "Zed", "alpha", "alpha", "beta", "idle"}},
        {{}, 2, {"big", "Zed"}},
        // Any process name counts, ignoring case; the text is used as typed.
        {"daemon", {}, {"idle"}},
        {"A", {}, {"alpha", "alpha", "beta", "idle"}},
        {" daemon", {}, {"idle"}},
        {"daemon ", {}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        const QList<qsizetype> listed = AppListing::listed(apps, Metric::cpu, c.search, c.limit);
        EXPECT_EQ(names(apps, listed), c.expected) << c.search.toStdString();
    }
    EXPECT_EQ(AppListing::listed(apps, Metric::cpu, {}, {})[2], 2); // the first "alpha"
    EXPECT_EQ(AppListing::barScale(std::nullopt), 1);
    EXPECT_EQ(AppListing::barScale(0.0), 0.0001);
    EXPECT_EQ(AppListing::barScale(std::nan("")), 0.0001);
    EXPECT_EQ(AppListing::portsText({3000, 5173}), QStringLiteral(":3000 :5173"));
    EXPECT_EQ(AppListing::summary(apps), QStringLiteral("6 apps \u00b7 6 processes"));
}

// Rows as "kind:id[:pid]" strings, in order.
TEST(AppListModel, UpdatesInPlaceAndKeepsExpansion)
{
    setCpuCoresForTesting(1);
    AppListModel model(Metric::cpu);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    QList<ProcessUsage> many;
    for (int i = 0; i < 31; ++i) many.append(process(100 + i, QStringLiteral("w%1").arg(i), 31 - i));
    model.setApps({app("a", many), app("b", {process(2, "b", 5)}), app("c", {process(3, "c", 1)})});
    model.toggle(QStringLiteral("proc:a"));
    QStringList expected{QStringLiteral("proc:a")};
    for (int i = 0; i < 30; ++i) expected.append(QStringLiteral("proc:a:%1").arg(100 + i));
    expected << QStringLiteral("proc:a:+1") << QStringLiteral("proc:b") << QStringLiteral("proc:c");
    EXPECT_EQ(rowKeys(model), expected);

    // A row the view holds on to follows its app through a reorder.
    const QPersistentModelIndex held = model.index(int(expected.indexOf(QStringLiteral("proc:c"))));
    model.setApps({app("c", {process(3, "c", 900)}), app("b", {process(2, "b", 5)}), app("d", {process(4, "d", 7)})});
    EXPECT_EQ(rowKeys(model), (QStringList{"proc:c", "proc:d", "proc:b"}));
    EXPECT_EQ(held.row(), 0);
    // "d" ends as "e" starts: "e" takes the place, and what held on to "d" lapses.
    const QPersistentModelIndex gone = model.index(1);
    model.setApps({app("c", {process(3, "c", 900)}), app("b", {process(2, "b", 5)}), app("e", {process(5, "e", 6)})});
    EXPECT_EQ(rowKeys(model), (QStringList{"proc:c", "proc:e", "proc:b"}));
    EXPECT_EQ(model.row(1).name, QStringLiteral("e"));
    EXPECT_FALSE(gone.isValid());
    EXPECT_EQ(held.row(), 0);

    // "a" left for a pass and comes back still open.
    EXPECT_TRUE(model.isExpanded(QStringLiteral("proc:a")));
    model.setApps({app("a", {process(7, "x", 1), process(8, "y", 2)}), app("c", {process(3, "c", 900)})});
    EXPECT_EQ(rowKeys(model), (QStringList{"proc:c", "proc:a", "proc:a:8", "proc:a:7"}));
    EXPECT_TRUE(model.row(3).lastOfApp);
    EXPECT_FALSE(model.row(1).lastOfApp);

    model.setSearch(QStringLiteral("Y"));
    EXPECT_EQ(rowKeys(model), (QStringList{"proc:a", "proc:a:8", "proc:a:7"}));
    model.setApps({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);
}

// A pass tells the view which rows to repaint: those whose figure, name or process count
// changed, those whose bar ends elsewhere when the top figure (the bars' scale) changed, and an
// app's row when its chevron turns.
TEST(AppListModel, AnnouncesOnlyRowsThatShowSomethingNew)
{
    setCpuCoresForTesting(1);
    AppListModel model(Metric::cpu);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto pass = [&](double bFigure, int cProcesses, double aFigure) {
        QList<ProcessUsage> c;
        for (int i = 0; i < cProcesses; ++i) c.append(process(30 + i, QStringLiteral("c"), 0));
        model.setApps({app("a", {process(1, "a", aFigure)}), app("b", {process(2, "b", bFigure)}), app("c", c)});
    };
    pass(5, 1, 10);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The rows announced, and of those the ones announced as a figure's move alone.
    QList<int> figureRows;
    const auto announcedRows = [&] {
        QList<int> rows;
        figureRows.clear();
        for (const QList<QVariant>& signal : std::as_const(changed)) {
            const bool figureOnly = signal[2].value<QList<int>>() == QList<int>{AppListModel::FigureRole};
            for (int row = signal[0].toModelIndex().row(); row <= signal[1].toModelIndex().row(); ++row) {
                rows.append(row);
                if (figureOnly) figureRows.append(row);
            }
        }
        changed.clear();
        return rows;
    };

    pass(5, 1, 10);
    EXPECT_EQ(announcedRows(), QList<int>{});
    pass(6, 1, 10);
    EXPECT_EQ(announcedRows(), QList<int>{1});
    EXPECT_EQ(figureRows, QList<int>{1});
    EXPECT_EQ(model.row(1).figure, 6);
    EXPECT_EQ(model.index(1).data(AppListModel::FigureRole).toDouble(), 6);
    // A new process count is more than a figure.
    pass(6, 2, 10);
    EXPECT_EQ(announcedRows(), QList<int>{2});
    EXPECT_TRUE(figureRows.isEmpty());
    // A new scale moves "b"'s bar; "c" shows no bar at either scale.
    pass(6, 2, 12);
    EXPECT_EQ(announcedRows(), (QList<int>{0, 1}));
    EXPECT_EQ(figureRows, (QList<int>{0, 1}));
    // "c" has processes without figures; opening it adds rows and turns its chevron.
    model.toggle(QStringLiteral("proc:c"));
    EXPECT_TRUE(announcedRows().contains(2));
}

// Ids identify rows: an id a pass repeats (which the sampler never sends) is listed once, at
// the place of its larger figure, in lists small and large.
TEST(AppListModel, RepeatedIdsAreListedOnce)
{
    setCpuCoresForTesting(1);
    struct Case {
        int distinct;           // apps "0", "1", ... with figures ascending
        QList<int> repeated;    // ids listed once more, with figure 1000 + id
    };
    const Case cases[] = {{3, {}}, {3, {1}}, {3, {0, 0, 2}}, {40, {}}, {40, {39, 7, 7, 12}}, {300, {5, 299}}};
    for (const Case& c : cases) {
        QList<AppUsage> apps;
        for (int i = 0; i < c.distinct; ++i) apps.append(app(QString::number(i), {process(i + 1, u"p"_qs, i)}));
        for (const int i : c.repeated) apps.append(app(QString::number(i), {process(i + 1, u"p"_qs, 1000 + i)}));
        AppListModel model(Metric::cpu);
        model.setApps(apps);
        // Largest figure first: the repeated ids, then the others.
        QStringList expected;
        for (int i = c.distinct - 1; i >= 0; --i)
            if (c.repeated.contains(i)) expected.append(u"proc:"_qs + QString::number(i));
        for (int i = c.distinct - 1; i >= 0; --i)
            if (!c.repeated.contains(i)) expected.append(u"proc:"_qs + QString::number(i));
        EXPECT_EQ(rowKeys(model), expected) << c.distinct << " apps, " << c.repeated.size() << " repeated";
    }
    setCpuCoresForTesting(0);
}

TEST(AppListModel, AllZeroFiguresDrawEmptyBars)
{
    AppListModel model(Metric::energy);
    model.setApps({app("a", {process(1, "a", 0)}), app("b", {process(2, "b", 0)})});
    EXPECT_EQ(model.scale(), 0.0001);
    EXPECT_EQ(model.row(0).figure, 0);
}

} // namespace
} // namespace orvalis

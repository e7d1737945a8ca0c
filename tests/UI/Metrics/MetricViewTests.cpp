#include "app/Core/Values/CpuCores.h"
#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListModel.h"
#include "app/UI/AppList/AppListView.h"
#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Metrics/MetricHeaderView.h"
#include "app/UI/Metrics/MetricView.h"
#include "app/UI/Metrics/RangeAppsView.h"
#include "app/UI/Metrics/RangePicker.h"
#include "app/UI/Router/PageRegistry.h"
#include "tests/Model/ModelRig.h"
#include "tests/support/Canvas.h"
#include "tests/support/PaintedRegion.h"

#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace orvalis {
namespace {

// Loads that answer only when the test says so, in any order.
struct HeldLoads {
    struct Call {
        Metric chart;
        Metric ranking;
        HistoryRange range;
        bool operator==(const Call&) const = default;
    };
    QList<std::shared_ptr<QPromise<HistoryLoad>>> promises;
    QList<Call> calls;

    MetricView::Loader loader()
    {
        return [this](HistoryStore&, Metric chart, Metric ranking, HistoryRange range) {
            auto promise = std::make_shared<QPromise<HistoryLoad>>();
            promise->start();
            promises.append(promise);
            calls.append({chart, ranking, range});
            return promise->future();
        };
    }
    void answer(qsizetype i, HistoryLoad load)
    {
        promises[i]->addResult(std::move(load));
        promises[i]->finish();
    }
};

HistoryLoad loadOf(int points, QList<AppTotal> apps = {})
{
    HistoryLoad load;
    for (int i = 0; i < points; ++i) load.points.append({Date::fromSecondsSince1970(1'800'000'000 + i * 180), double(i)});
    load.apps = std::move(apps);
    return load;
}

class MetricViewTest : public testing::Test {
protected:
    MetricViewTest() { Animations::setEnabled(false); }

    std::unique_ptr<MetricView> page(Metric metric)
    {
        auto view = std::make_unique<MetricView>(*rig.model, metric);
        view->setLoader(held.loader());
        return view;
    }

    // A sample published at this many seconds past a whole minute.
    // A machine whose GPU and power draw are measured, unless told otherwise.
    void sampleAt(int second, bool measured = true)
    {
        Tick tick;
        tick.snapshot = SystemSnapshot::empty(Date::fromSecondsSince1970(1'800'000'000 + second));
        tick.snapshot.gpu.measured = tick.snapshot.gpu.found = measured;
        tick.snapshot.battery.powerMeasured = measured;
        rig.model->apply(tick);
    }

    test::ModelRig rig;
    HeldLoads held;
};

TEST(MetricViewRules, MinuteStartsAndTitles)
{
    for (const auto& [seconds, starts] : QList<std::pair<double, bool>>{
             {1'800'000'000, true}, {1'800'000'001.9, true}, {1'800'000'002, false}, {1'800'000'059.99, false},
             {1'800'000'060.5, true}, {std::nan(""), false}})
        EXPECT_EQ(MetricView::startsMinute(seconds), starts) << seconds;
    EXPECT_EQ(MetricView::pageTitle(Metric::energy), QStringLiteral("Battery"));
    EXPECT_EQ(MetricView::pageTitle(Metric::disk), QStringLiteral("Disk"));
    EXPECT_EQ(span(HistoryRange::live), QStringLiteral("Last 5 minutes"));
    EXPECT_EQ(title(HistoryRange::d30), QStringLiteral("30d"));
}

TEST_F(MetricViewTest, OpensLiveWithoutLoading)
{
    const auto view = page(Metric::gpu);
    EXPECT_EQ(view->range(), HistoryRange::live);
    EXPECT_EQ(view->picker()->selected(), HistoryRange::live);
    EXPECT_EQ(view->loadsStarted(), 0);
    // The GPU page lists apps by processor, under a "CPU" heading, and always shows its note.
    ASSERT_NE(view->appList(), nullptr);
    EXPECT_EQ(view->appList()->listModel().metric(), Metric::cpu);
    ASSERT_NE(view->rankingNote(), nullptr);
    EXPECT_TRUE(view->rankingNote()->text().startsWith(QStringLiteral("Linux does not expose GPU time")));

    // One live point (the first pass is a raw sample and charts nothing) is not a chart yet.
    sampleAt(2);
    sampleAt(4);
    ASSERT_EQ(rig.model->live().value(Metric::gpu).size(), 1);
    EXPECT_TRUE(view->chart()->isHidden());
    EXPECT_EQ(view->chartPlaceholder()->text(), QStringLiteral("Collecting\u2026"));
    sampleAt(6);
    EXPECT_FALSE(view->chart()->isHidden());
    EXPECT_EQ(view->loadsStarted(), 0);
    EXPECT_EQ(page(Metric::cpu)->rankingNote(), nullptr);
}

TEST_F(MetricViewTest, AnUnmeasuredSourceIsNamedNotChartedAtZero)
{
    int second = 0;
    for (const auto& [metric, text] : {std::pair{Metric::gpu, "No GPU found"}, {Metric::energy, "No battery"}}) {
        SCOPED_TRACE(text);
        const auto view = page(metric);
        for (int i = 0; i < 4; ++i) sampleAt(second += 2, false);
        EXPECT_TRUE(view->chart()->isHidden());
        EXPECT_EQ(view->chartPlaceholder()->text(), QString::fromUtf8(text));
        // Per-app power is not measured either: the list ranks by processor under a note.
        ASSERT_NE(view->appList(), nullptr);
        EXPECT_EQ(view->appList()->listModel().metric(), Metric::cpu);
        EXPECT_NE(view->rankingNote(), nullptr);
    }
}

TEST_F(MetricViewTest, LoadTriggers)
{
    const auto view = page(Metric::gpu);
    view->setRange(HistoryRange::h24);
    ASSERT_EQ(held.calls.size(), 1);
    // The chart keeps the GPU; the ranking uses the processor.
    EXPECT_EQ(held.calls[0], (HeldLoads::Call{Metric::gpu, Metric::cpu, HistoryRange::h24}));

    for (int second = 2; second < 60; ++second) sampleAt(second);
    EXPECT_EQ(held.calls.size(), 1);
    sampleAt(60);
    sampleAt(61);
    EXPECT_EQ(held.calls.size(), 3);

    // Back to live shows the live data at once; the way back to 24h loads again.
    view->setRange(HistoryRange::live);
    sampleAt(120);
    EXPECT_EQ(held.calls.size(), 3);
    ASSERT_NE(view->appList(), nullptr);
    view->setRange(HistoryRange::h24);
    EXPECT_EQ(held.calls.size(), 4);
}

TEST_F(MetricViewTest, OnlyTheNewestLoadForTheShownRangeLands)
{
    const auto view = page(Metric::cpu);
    QSignalSpy arrived(view.get(), &MetricView::historyArrived);
    view->setRange(HistoryRange::d30);
    view->setRange(HistoryRange::h12);
    ASSERT_EQ(held.calls.size(), 2);

    // The slow 30-day answer comes last-but-one and is dropped.
    held.answer(0, loadOf(200, {{"Old", std::nullopt, 1}}));
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_FALSE(arrived.takeFirst().at(0).toBool());
    EXPECT_TRUE(view->historyPoints().isEmpty());

    held.answer(1, loadOf(1, {}));
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_TRUE(arrived.takeFirst().at(0).toBool());
    // One bucket is not a chart; no apps reads as nothing recorded.
    EXPECT_TRUE(view->chart()->isHidden());
    EXPECT_EQ(view->chartPlaceholder()->text(),
              QStringLiteral("No history yet for this range. Orvalis records one point a minute while it runs."));
    ASSERT_NE(view->rangeApps(), nullptr);
    EXPECT_TRUE(view->rangeApps()->apps().isEmpty());

    view->setRange(HistoryRange::d7);
    QStringList labels;
    for (const QLabel* label : view->appsCard()->findChildren<QLabel*>()) labels.append(label->text());
    EXPECT_EQ(labels, QStringList{QStringLiteral("Heaviest apps on average, last 7 days")});
    held.answer(2, loadOf(3, {{"Editor", std::nullopt, 0}}));
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_FALSE(view->chart()->isHidden());
    EXPECT_EQ(view->rangeApps()->apps().size(), 1);
    EXPECT_EQ(view->rangeApps()->scale(), 0.0001);
    EXPECT_EQ(view->rankingNote(), nullptr);
}

TEST_F(MetricViewTest, AnAnswerForAPageThatIsGoneReachesNobody)
{
    auto view = page(Metric::memory);
    view->setRange(HistoryRange::d7);
    ASSERT_EQ(held.promises.size(), 1);
    view.reset();
    held.answer(0, loadOf(5));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    SUCCEED();
}

TEST_F(MetricViewTest, RealLoadsRunOffTheMainThread)
{
    MetricView view(*rig.model, Metric::cpu);
    QSignalSpy arrived(&view, &MetricView::historyArrived);
    view.setRange(HistoryRange::h12);
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_TRUE(arrived.takeFirst().at(0).toBool());
    EXPECT_TRUE(view.historyPoints().isEmpty());
}

TEST(MetricViewHistoryProblem, AnEmptyRangeSaysWhyNothingIsSaved)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(QStringLiteral("blocker/history.sqlite"));
    test::ModelRig rig(path);
    rig.model->history().recent(Metric::cpu, 1); // waits for the opening
    HeldLoads held;
    MetricView view(*rig.model, Metric::cpu);
    view.setLoader(held.loader());
    QSignalSpy arrived(&view, &MetricView::historyArrived);
    view.setRange(HistoryRange::h24);
    held.answer(0, loadOf(0));
    ASSERT_TRUE(arrived.wait(5000));
    EXPECT_TRUE(view.chartPlaceholder()->text().contains(path)) << qPrintable(view.chartPlaceholder()->text());
}

// A pass publishes its sample and its totals one after the other; the header catches up when
// the pass ends (without waiting for the event loop), and then shows both.
TEST_F(MetricViewTest, HeaderShowsTheWholePassOnce)
{
    const auto view = page(Metric::cpu);
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(Date::fromSecondsSince1970(1'800'000'002));
    tick.snapshot.cpu.total = 42;
    tick.totals = Totals{7, 0, 0, 0, 0};
    rig.model->apply(tick);
    const StatTileContent& now = view->header()->tiles().first()->content();
    EXPECT_EQ(now.value, QStringLiteral("42%"));
    EXPECT_EQ(now.detail, QStringLiteral("Average today 7%"));
}

// The top app is ranked by the figures the model sums once per pass; each pass's apps reach it.
TEST_F(MetricViewTest, TheTopAppFollowsEveryPass)
{
    setCpuCoresForTesting(1);
    const auto appOf = [](const QString& name, double cpu, quint64 memory) {
        ProcessUsage process;
        process.pid = qint32(memory);
        process.name = name;
        process.cpu = cpu;
        process.memory = memory;
        return AppUsage{u"proc:"_qs + name, name, std::nullopt, std::nullopt, {process}};
    };
    const auto cpu = page(Metric::cpu);
    const auto memory = page(Metric::memory);
    struct Pass {
        QList<AppUsage> apps;
        const char16_t* topByCpu;
        const char16_t* figureByCpu;
        const char16_t* topByMemory;
    };
    const Pass passes[] = {
        {{appOf(u"a"_qs, 5, 10), appOf(u"b"_qs, 2, 20)}, u"a", u"5%", u"b"},
        {{appOf(u"a"_qs, 5, 10), appOf(u"b"_qs, 7, 20)}, u"b", u"7%", u"b"},
        {{appOf(u"a"_qs, 1, 30), appOf(u"b"_qs, 7, 20)}, u"b", u"7%", u"a"},
        {{appOf(u"c"_qs, 9, 1)}, u"c", u"9%", u"c"},
        {{}, u"\u2014", u"\u2014", u"\u2014"},
    };
    for (const Pass& pass : passes) {
        Tick tick;
        tick.snapshot = SystemSnapshot::empty(rig.machine.clock.now());
        tick.snapshot.apps = pass.apps;
        rig.model->apply(tick);
        ASSERT_TRUE(cpu->header()->header().topApp);
        EXPECT_EQ(cpu->header()->header().topApp->name, QStringView(pass.topByCpu));
        EXPECT_EQ(cpu->header()->header().topApp->figure, QStringView(pass.figureByCpu));
        EXPECT_EQ(memory->header()->header().topApp->name, QStringView(pass.topByMemory));
    }
    setCpuCoresForTesting(0);
}

TEST_F(MetricViewTest, EveryMetricPageIsRegistered)
{
    PageRegistry registry;
    registerPages(registry);
    Models models{*rig.model};
    for (const SidebarItem item : {SidebarItem::cpu, SidebarItem::memory, SidebarItem::disk, SidebarItem::network,
                                   SidebarItem::gpu, SidebarItem::energy}) {
        const auto page = registry.make(item, models);
        auto* view = qobject_cast<MetricView*>(page.get());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->metric(), *metric(item));
    }
}

// A pass whose figures all move and whose apps change order, as two real passes do in turn.
Tick movingPass(int i)
{
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(Date::fromSecondsSince1970(1'800'000'002 + 2 * i));
    tick.snapshot.cpu.total = 20 + (i * 37) % 60;
    tick.snapshot.cpu.perCore = {double(10 + i % 3 * 30), double(90 - i % 4 * 20), 50, double(i % 2 * 70)};
    constexpr quint64 gigabyte = 1024ull * 1024 * 1024;
    tick.snapshot.memory.total = 16 * gigabyte;
    tick.snapshot.memory.app = (4 + i % 3) * gigabyte;
    tick.snapshot.memory.wired = gigabyte;
    tick.snapshot.memory.cached = (3 + i % 2) * gigabyte;
    for (int a = 0; a < 12; ++a) {
        ProcessUsage process;
        process.pid = 100 + a;
        process.name = QStringLiteral("worker-%1").arg(a);
        process.cpu = (a * 7 + i * 13) % 40 + (a == 3 ? 0.5 : 0);
        process.memory = quint64((a * 11 + i * 5) % 17) * 64 * 1024 * 1024;
        tick.snapshot.apps.append(AppUsage{QStringLiteral("proc:app%1").arg(a), QStringLiteral("App %1").arg(a),
                                           std::nullopt, std::nullopt, {process}});
    }
    return tick;
}

QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of `area` are clearly of `colour`'s hue: greys, text and faint edges aside.
int pixelsOfHue(const QImage& image, const QRect& area, const QColor& colour)
{
    const int hue = colour.toHsv().hsvHue();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y)).toHsv();
            const int apart = std::abs(pixel.hsvHue() - hue);
            if (pixel.alpha() > 64 && pixel.hsvSaturation() > 80 && std::min(apart, 360 - apart) < 20) ++count;
        }
    }
    return count;
}

// The GPU and Battery pages rank their live apps by processor, but the bars are the page's,
// never the processor page's blue.
TEST_F(MetricViewTest, TheLiveListsBarsTakeThePagesColour)
{
    const QPalette palette;
    for (const Metric metric : {Metric::cpu, Metric::gpu, Metric::energy}) {
        const auto view = page(metric);
        rig.model->apply(movingPass(0));
        AppListView* list = view->appList();
        ASSERT_NE(list, nullptr);
        const auto* delegate = dynamic_cast<const AppListDelegate*>(list->tree()->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        // The first app fills its bar.
        QImage row = test::canvas(1, {600, AppListDelegate::height(AppListModel::Kind::app)});
        QStyleOptionViewItem option;
        option.rect = row.rect();
        option.palette = palette;
        {
            QPainter painter(&row);
            delegate->paint(&painter, option, list->listModel().index(0, 0));
        }
        const QRect bar = AppListDelegate::figureArea(row.rect(), AppListModel::Kind::app);
        const QColor own = Style::metricColor(metric, palette);
        EXPECT_GT(pixelsOfHue(row, bar, own), 20) << title(metric).toStdString();
        if (metric != Metric::cpu) {
            EXPECT_EQ(pixelsOfHue(row, bar, Style::metricColor(Metric::cpu, palette)), 0) << title(metric).toStdString();
        }
    }
}

// Parts repaint alone on a pass, each over the colour beneath it rather than with the cards and
// page under it; the window must still hold what painting it whole gives, in either theme.
TEST_F(MetricViewTest, RepaintingChangedPartsLeavesTheWindowAsAWholePaintDrawsIt)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, QColor(0xEB, 0xEB, 0xF0));
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Text, QColor(0xEB, 0xEB, 0xF0));
    for (const Metric metric : {Metric::cpu, Metric::memory}) {
        const auto view = page(metric);
        view->resize(760, 1500);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        int i = 0;
        // Paints what a pass changed, as the window does on its next update.
        const auto pass = [&] {
            rig.model->apply(movingPass(i++));
            QCoreApplication::processEvents();
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(view.get(), &request);
        };
        for (const QPalette& palette : {view->palette(), dark}) {
            view->setPalette(palette);
            for (int n = 0; n < 6; ++n) pass();
            ASSERT_GT(view->appList()->listModel().rowCount(), 3);
            const QImage onScreen = view->screen()->grabWindow(view->winId()).toImage();
            EXPECT_EQ(argb(onScreen), argb(view->grab().toImage()))
                << title(metric).toStdString() << (palette == dark ? " dark" : " light");
        }
    }
}

// Apps that come and go grow and shrink the page at its foot: the window still holds what
// painting it whole gives, scrolled to the top or to the foot, and parts that did not change
// (the range picker) are not repainted with the page.
TEST_F(MetricViewTest, APageGrowingAtItsFootRepaintsOnlyWhatMoved)
{
    const auto view = page(Metric::cpu);
    view->resize(760, 520);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    int i = 0;
    const auto pass = [&](int apps) {
        Tick tick = movingPass(i++);
        tick.snapshot.apps.resize(apps);
        rig.model->apply(tick);
        // The list, its card and the page each lay out on a turn of the loop of their own.
        for (int n = 0; n < 8; ++n) QCoreApplication::processEvents();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(view.get(), &request);
    };
    pass(12);
    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    test::PaintedRegion picker(view->picker());
    for (const bool atFoot : {false, true}) {
        scroll->verticalScrollBar()->setValue(atFoot ? scroll->verticalScrollBar()->maximum() : 0);
        pass(12);
        for (const int apps : {6, 12, 9}) {
            const int height = scroll->widget()->height();
            pass(apps);
            EXPECT_NE(scroll->widget()->height(), height) << apps;
            const QImage onScreen = view->screen()->grabWindow(view->winId()).toImage();
            EXPECT_EQ(argb(onScreen), argb(view->grab().toImage())) << apps << (atFoot ? " at the foot" : " at the top");
        }
    }
    // Only the grabs of whole paints above reach the picker.
    picker.take();
    pass(6);
    pass(12);
    scroll->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    picker.take();
    pass(6);
    pass(12);
    EXPECT_TRUE(picker.take().isEmpty());

    // Another range swaps the apps card for a shorter one, and back.
    for (const HistoryRange range : {HistoryRange::h24, HistoryRange::live}) {
        view->setRange(range);
        pass(12);
        const QImage onScreen = view->screen()->grabWindow(view->winId()).toImage();
        EXPECT_EQ(argb(onScreen), argb(view->grab().toImage())) << rawValue(range).toStdString();
    }
}

} // namespace
} // namespace orvalis

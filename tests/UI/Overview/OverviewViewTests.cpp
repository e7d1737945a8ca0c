#include "app/Core/Values/Format.h"
#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/PendingQuit.h"
#include "app/UI/Kit/ScoreRing.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/ToneLabel.h"
#include "app/UI/Overview/InsightRow.h"
#include "app/UI/Overview/OverviewTileButton.h"
#include "app/UI/Overview/OverviewView.h"
#include "platform/DesktopSettings.h"
#include "tests/Model/ModelRig.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace orvalis {
namespace {

constexpr quint64 GB = 1'000'000'000;

class RecordingDesktopSettings final : public DesktopSettings {
public:
    bool canOpenPowerSettings() const override { return true; }
    bool openPowerSettings() override
    {
        ++opened;
        return true;
    }
    int opened = 0;
};

AppUsage bundledApp(const QString& name, quint64 memory)
{
    ProcessUsage process;
    process.pid = 4242;
    process.name = name;
    process.memory = memory;
    return AppUsage{QStringLiteral("/apps/") + name, name, QStringLiteral("/apps/") + name, 4242, {process}};
}

QAbstractButton* buttonWithRole(QMessageBox* box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role) return button;
    return nullptr;
}

class OverviewViewTest : public testing::Test {
protected:
    OverviewViewTest() { Animations::setEnabled(false); }

    OverviewView& view(DesktopSettings* desktop = nullptr)
    {
        if (!view_) {
            OverviewView::Environment env;
            env.desktopSettings = desktop;
            env.chipName = [] { return QStringLiteral("Test CPU"); };
            view_ = std::make_unique<OverviewView>(model, std::move(env));
            view_->resize(900, 700);
        }
        return *view_;
    }

    // Two passes of a strained machine: memory pressure with a bundled app holding half the used
    // memory, swap, a nearly full disk, a worn battery and an idle development server.
    void applyStrainedMachine()
    {
        Tick tick;
        tick.snapshot = SystemSnapshot::empty(rig.machine.clock.now());
        SystemSnapshot& s = tick.snapshot;
        s.memory.total = 16 * GB;
        s.memory.app = 6 * GB;
        s.memory.pressure = MemoryStats::Pressure::warning;
        s.memory.swapUsed = 5 * GB;
        s.disk.volumes = {{QStringLiteral("root"), QStringLiteral("/"), 500 * GB, 20 * GB}};
        s.battery = {true, 60, false, false, 900, 71.5, 30, 200, 6};
        s.apps = {bundledApp(QStringLiteral("Firefox"), 3 * GB)};
        DevServer idle;
        idle.pid = 77;
        idle.name = QStringLiteral("web");
        tick.projects = QList<DevProject>{DevProject{QStringLiteral("shop"), {idle}}};
        tick.processes.runningApplications = {RunningApplication{4242, QStringLiteral("/apps/Firefox"), {}, 99}};
        model.apply(tick);
        rig.machine.clock.advance(2);
        tick.snapshot.date = rig.machine.clock.now();
        model.apply(tick);
    }

    // An environment that counts the page's reads of the model (each reads the chip's name once).
    static OverviewView::Environment countingReads(int& reads)
    {
        OverviewView::Environment env;
        env.chipName = [&reads] {
            ++reads;
            return QStringLiteral("Test CPU");
        };
        return env;
    }

    InsightRow* rowWithAction(Insight::Action::Kind kind)
    {
        for (InsightRow* row : view().insightRows())
            if (row->insight().action && row->insight().action->kind == kind) return row;
        return nullptr;
    }

    test::ModelRig rig;
    AppModel& model = *rig.model;
    std::unique_ptr<OverviewView> view_;
};

TEST_F(OverviewViewTest, BeforeTheFirstSampleShowsTheInitialReportAndNoFixes)
{
    OverviewView& page = view();
    EXPECT_EQ(page.ring()->score(), 100);
    EXPECT_EQ(page.scoreLabel()->text(), QStringLiteral("Checking\u2026"));
    EXPECT_EQ(page.summaryLabel()->text(), QStringLiteral("Taking a first look at your computer\u2026"));
    EXPECT_TRUE(page.fixSection()->isHidden());
    EXPECT_EQ(page.factLabels().front()->text(), QStringLiteral("Test CPU"));
    ASSERT_EQ(page.tiles().size(), 6);
    // No processor share or rate before a second sample; nothing has measured the draw.
    EXPECT_EQ(page.tiles().front()->tile().value, QStringLiteral("\u2013"));
    EXPECT_TRUE(page.tiles().front()->tile().detail.isEmpty());
    EXPECT_EQ(page.tiles().back()->tile().value, QStringLiteral("\u2013"));
    EXPECT_EQ(page.tiles().back()->tile().detail, QStringLiteral("No battery"));
    EXPECT_EQ(page.tint(), Style::color(Style::NamedColor::green, page.palette()));
}

TEST_F(OverviewViewTest, ListsEveryInsightWithDividersBetweenRowsAndFollowsTheScore)
{
    OverviewView& page = view();
    applyStrainedMachine();
    const QList<Insight>& insights = model.report().insights;
    ASSERT_GE(insights.size(), 4);
    EXPECT_FALSE(page.fixSection()->isHidden());
    ASSERT_EQ(page.insightRows().size(), insights.size());
    EXPECT_EQ(page.dividerCount(), insights.size() - 1);
    for (qsizetype i = 0; i < insights.size(); ++i) EXPECT_EQ(page.insightRows()[i]->insight(), insights[i]);
    // Swap and a worn battery this machine cannot open settings for have no button below.
    const auto buttons = std::count_if(page.insightRows().cbegin(), page.insightRows().cend(),
                                       [](InsightRow* row) { return row->actionButton() != nullptr; });
    ASSERT_EQ(buttons, 3);
    EXPECT_EQ(page.summaryLabel()->text(),
              QStringLiteral("%1 things are holding your computer back. 3 have a fix below.").arg(insights.size()));
    EXPECT_EQ(page.ring()->score(), model.report().score);
    EXPECT_EQ(page.tint(), Style::color(Style::scoreColor(model.report().score), page.palette()));

    // The swap insight has no action: its penalty shows, no button does.
    const auto swap = std::find_if(page.insightRows().begin(), page.insightRows().end(),
                                   [](InsightRow* row) { return !row->insight().action; });
    ASSERT_NE(swap, page.insightRows().end());
    EXPECT_EQ((*swap)->actionButton(), nullptr);
    EXPECT_EQ((*swap)->penaltyLabel()->text(), QStringLiteral("\u2212") + QString::number((*swap)->insight().penalty));
}

TEST_F(OverviewViewTest, PageActionsOnlyChooseTheirPage)
{
    view();
    applyStrainedMachine();
    rowWithAction(Insight::Action::Kind::freeUpSpace)->actionButton()->click();
    EXPECT_EQ(model.selection(), SidebarItem::storage);
    rowWithAction(Insight::Action::Kind::stopIdleServers)->actionButton()->click();
    EXPECT_EQ(model.selection(), SidebarItem::devServers);
    EXPECT_TRUE(rig.stoppedServers.empty()) << "Review opens the page; it stops nothing";
    view().perform(Insight::Action::showStartupItems());
    EXPECT_EQ(model.selection(), SidebarItem::startup);
}

TEST_F(OverviewViewTest, QuitAsksFirstAndCancelLeavesTheAppRunning)
{
    view();
    applyStrainedMachine();
    InsightRow* row = rowWithAction(Insight::Action::Kind::quitApp);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->actionButton()->text(), QStringLiteral("Quit Firefox\u2026"));

    row->actionButton()->click();
    QuitConfirmation& confirmation = view().quitConfirmation();
    ASSERT_TRUE(confirmation.pending());
    EXPECT_EQ(confirmation.pending()->title, QStringLiteral("Quit Firefox?"));
    EXPECT_EQ(confirmation.pending()->message, QStringLiteral("Firefox will be asked to close and save its work."));
    EXPECT_FALSE(confirmation.pending()->force);
    buttonWithRole(confirmation.box(), QMessageBox::RejectRole)->click();
    EXPECT_FALSE(confirmation.pending());
    EXPECT_TRUE(rig.control.terminated.empty());

    row->actionButton()->click();
    buttonWithRole(confirmation.box(), QMessageBox::DestructiveRole)->click();
    EXPECT_FALSE(confirmation.pending());
    ASSERT_EQ(rig.control.terminated.size(), 1u);
    EXPECT_EQ(rig.control.terminated.front(), (test::RecordingControl::Terminated{4242, false}));
}

TEST_F(OverviewViewTest, BatterySettingsShowOnlyWhereTheDesktopHasThem)
{
    {
        view();
        applyStrainedMachine();
        InsightRow* row = rowWithAction(Insight::Action::Kind::openBatterySettings);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->actionButton(), nullptr);
        view_.reset();
    }
    RecordingDesktopSettings desktop;
    view(&desktop);
    InsightRow* row = rowWithAction(Insight::Action::Kind::openBatterySettings);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->actionButton(), nullptr);
    EXPECT_EQ(row->actionButton()->text(), QStringLiteral("Battery Settings"));
    row->actionButton()->click();
    EXPECT_EQ(desktop.opened, 1);
}

TEST_F(OverviewViewTest, APassReadsTheModelOnceAndEveryChangeShows)
{
    int reads = 0;
    OverviewView page(model, countingReads(reads));
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(rig.machine.clock.now());
    tick.snapshot.memory.total = 16 * GB;
    tick.snapshot.cpu.total = 12;

    // The first pass is raw and brings no report: the page still catches up, once, by the
    // pass's end.
    reads = 0;
    model.apply(tick);
    EXPECT_EQ(reads, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(page.factLabels()[1]->text(), Format::memory(double(16 * GB)));

    // A full pass: snapshot, live series and report change, and the page is read once.
    rig.machine.clock.advance(2);
    tick.snapshot.date = rig.machine.clock.now();
    tick.snapshot.cpu.total = 57;
    model.apply(tick);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 2);
    const OverviewTileButton& cpu = *page.tiles().front();
    EXPECT_EQ(cpu.tile().value, overviewTile(Metric::cpu, model.snapshot(), model.hasSample()).value);
    EXPECT_EQ(cpu.points(), model.live().value(Metric::cpu));
    EXPECT_FALSE(cpu.points().isEmpty());
}

TEST_F(OverviewViewTest, APageHiddenAwayReadsTheModelWhenShownAgain)
{
    int reads = 0;
    OverviewView page(model, countingReads(reads));
    page.show();
    page.hide();
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(rig.machine.clock.now());
    tick.snapshot.memory.total = 16 * GB;
    reads = 0;
    model.apply(tick);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 0);
    EXPECT_NE(page.factLabels()[1]->text(), Format::memory(double(16 * GB)));

    page.show();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(page.factLabels()[1]->text(), Format::memory(double(16 * GB)));
    EXPECT_EQ(page.tiles().front()->tile().value, overviewTile(Metric::cpu, model.snapshot(), model.hasSample()).value);
}

// The page as the window shows it after passes that repainted only what changed, beside the same
// page shown fresh: the pictures kept of the tint, of the page under the tiles and of their
// cards follow every change of figures, score colour (and with it the tint and the tiles'
// places), palette, size and scale.
TEST_F(OverviewViewTest, PartialRepaintsShowWhatAFreshPageShows)
{
    const auto shownPixels = [](QWidget& widget) {
        QCoreApplication::processEvents();
        return widget.screen()->grabWindow(widget.winId()).toImage();
    };
    const auto freshPage = [&](const QWidget& like) {
        OverviewView::Environment env;
        env.chipName = [] { return QStringLiteral("Test CPU"); };
        auto page = std::make_unique<OverviewView>(model, std::move(env));
        page->setPalette(like.palette());
        page->refresh(); // the tint follows the palette on the next pass
        page->resize(like.size());
        return page;
    };
    const auto expectSameAsFresh = [&](OverviewView& page, const char* step) {
        const QImage shown = shownPixels(page);
        // Nothing the page kept may stand in for the fresh page's own pictures.
        PaintCache::forgetPictures();
        auto fresh = freshPage(page);
        fresh->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh.get()));
        const QImage whole = shownPixels(*fresh);
        ASSERT_FALSE(whole.isNull());
        EXPECT_EQ(shown, whole) << step;
    };

    OverviewView& page = view();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(rig.machine.clock.now());
    tick.snapshot.memory.total = 16 * GB;
    for (double cpu : {12.0, 57.0, 31.0}) {
        rig.machine.clock.advance(2);
        tick.snapshot.date = rig.machine.clock.now();
        tick.snapshot.cpu.total = cpu;
        model.apply(tick);
        QCoreApplication::processEvents();
    }
    expectSameAsFresh(page, "figures and lines");

    // One fix: the tiles move down. Then the same fix, graver: only the score's colour changes.
    tick.snapshot.memory.pressure = MemoryStats::Pressure::warning;
    model.apply(tick);
    QCoreApplication::processEvents();
    ASSERT_EQ(page.insightRows().size(), 1);
    expectSameAsFresh(page, "a fix above the tiles");
    const QColor tint = page.tint();
    const QPoint tilePlace = page.tiles().front()->mapTo(&page, QPoint());
    tick.snapshot.memory.pressure = MemoryStats::Pressure::critical;
    model.apply(tick);
    QCoreApplication::processEvents();
    ASSERT_NE(page.tint(), tint);
    ASSERT_EQ(page.tiles().front()->mapTo(&page, QPoint()), tilePlace);
    expectSameAsFresh(page, "new score colour");

    page.setPalette(QPalette(QColor(40, 40, 44)));
    page.refresh();
    expectSameAsFresh(page, "dark palette");

    page.resize(1040, 900);
    expectSameAsFresh(page, "new size");

    // Drawn at one scale, then at another: nothing kept at the first may show. The page beside
    // it is drawn at the second scale only.
    const auto rendered = [](QWidget& widget, qreal scale) {
        QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        widget.render(&image);
        return image;
    };
    rendered(page, 1);
    PaintCache::forgetPictures();
    auto fresh = freshPage(page);
    // The fresh page is never shown, so never drawn at the first scale; without the scroll bar,
    // which a hidden page only settles on once shown.
    for (QWidget* drawn : {static_cast<QWidget*>(&page), static_cast<QWidget*>(fresh.get())})
        drawn->findChild<QScrollArea*>()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rendered(*fresh, 2); // the fonts' glyphs at this scale, which Qt keeps
    EXPECT_EQ(rendered(page, 2), rendered(*fresh, 2)) << "double scale";
}

// A style sheet above the pages (a theme or a user's own may set one) clears a widget's opaque
// painting when its style polishes it: a tile must still cover itself, or every change of its
// figures repaints the page, the tint and the tile grid under it as well.
TEST_F(OverviewViewTest, ATileRepaintsAloneUnderAStyleSheet)
{
    struct PaintCounter : QObject {
        QHash<QObject*, int> paints;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++paints[watched];
            return false;
        }
    };
    QWidget window;
    window.setStyleSheet(QStringLiteral("QSplitter::handle { background: gray; }"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    OverviewView& page = view();
    layout->addWidget(&page);
    window.resize(900, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    OverviewTileButton* tile = page.tiles().front();
    PaintCounter counter;
    for (QWidget* under = tile->parentWidget(); under; under = under->parentWidget()) under->installEventFilter(&counter);
    tile->installEventFilter(&counter);
    SystemSnapshot busier = model.snapshot();
    busier.cpu.total = 93;
    tile->setTile(overviewTile(Metric::cpu, busier), {{rig.machine.clock.now(), 93}});
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints.value(tile), 1);
    EXPECT_EQ(counter.paints.size(), 1);
    layout->removeWidget(&page);
    page.setParent(nullptr);
}

TEST_F(OverviewViewTest, TilesOpenTheirMetricPages)
{
    OverviewView& page = view();
    const QList<Metric> metrics = allCases<Metric>();
    ASSERT_EQ(page.tiles().size(), metrics.size());
    for (qsizetype i = 0; i < metrics.size(); ++i) {
        page.tiles()[i]->click();
        EXPECT_EQ(model.selection(), page.tiles()[i]->tile().page);
        EXPECT_EQ(metric(*model.selection()), metrics[i]);
    }
}

} // namespace
} // namespace orvalis

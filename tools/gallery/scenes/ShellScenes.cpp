// Scenes of the main window (sidebar and page router) and the tray item's label styles.
#include "app/Model/AppModel.h"
#include "app/App/Shell/MenuBarLabel.h"
#include "app/UI/Router/ContentView.h"
#include "app/UI/Router/PageRegistry.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/ManualExecutor.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace orvalis::gallery {
namespace {

// A sampling timer that never fires: the scenes apply their passes by hand.
class StillTimer final : public SamplingTimer {
public:
    // All three arguments are ignored and the model's sampling callback is never run, so the
    // figures shown come only from the apply calls in fixtureModel.
    void schedule(double, double, double) override {}
};

// An app model that never samples the machine, fed two passes of fixture figures.
AppModel& fixtureModel()
{
    // These are static because the model keeps pointers to the clock, the executor and the
    // settings, so they must live as long as the model does.
    static FakeClock clock;
    static ManualExecutor main;
    static const QString folder = gallery::scratchFolder(QStringLiteral("shell"));
    static Settings settings(folder + QStringLiteral("/settings.conf"));
    // The lambda runs once, on the first call; every later main-window scene gets this same model,
    // still holding the selection the previous scene set.
    static AppModel* model = [] {
        AppModel::Environment env;
        env.settings = &settings;
        env.clock = &clock;
        env.mainExecutor = &main;
        env.historyPath = folder + QStringLiteral("/history.sqlite");
        env.samplerParts = [] { return SamplerParts{}; };
        env.timer = [](SerialQueue&, std::function<void()>) { return std::make_unique<StillTimer>(); };
        env.windowVisible = [] { return true; };
        env.publishWidgets = [](const HealthReport&, const SystemSnapshot&, HistoryStore&) {};
        env.scanStartupItems = [] { return QList<StartupItem>{}; };
        // User-initiated work runs inline on the calling thread, so it has finished by the time
        // the call returns.
        env.runUserInitiated = [](std::function<void()> work) { work(); };
        // Allocated once and never deleted, so the references handed to each ContentView stay
        // valid for the whole run.
        auto* made = new AppModel(std::move(env));

        Tick tick;
        tick.snapshot = SystemSnapshot::empty(clock.now());
        SystemSnapshot& s = tick.snapshot;
        s.cpu.total = 23.4;
        s.memory.total = 16'000'000'000;
        s.memory.app = 7'200'000'000;
        s.memory.wired = 1'900'000'000;
        s.memory.compressed = 600'000'000;
        s.disk.readRate = 1'250'000;
        s.disk.writeRate = 420'000;
        s.network.inRate = 86'000;
        s.network.outRate = 12'000;
        s.gpu.utilization = 8;
        s.gpu.measured = true;
        s.gpu.found = true;
        s.battery.systemPower = 7.24;
        s.battery.powerMeasured = true;
        SensorsSnapshot sensors;
        sensors.cpuCelsius = 54.9;
        tick.sensors = sensors;
        DevServer server;
        server.name = QStringLiteral("web");
        // One project named "shop" holding two copies of the same "web" server.
        tick.projects = QList<DevProject>{DevProject{QStringLiteral("shop"), {server, server}}};
        // Three default-constructed startup items; only their count carries any information.
        tick.startupItems = QList<StartupItem>{StartupItem{}, StartupItem{}, StartupItem{}};
        made->apply(tick);
        clock.advance(2);
        tick.snapshot.date = clock.now();
        made->apply(tick);
        return made;
    }();
    return *model;
}

std::unique_ptr<QWidget> mainWindow(SidebarItem item)
{
    static const PageRegistry& pages = PageRegistry::shared();
    AppModel& model = fixtureModel();
    // Set before the view is built, because the model is shared and still holds the last scene's
    // selection.
    model.setSelection(item);
    // Built on the first call only; this holds up because fixtureModel always returns the same
    // object.
    static Models models{model};
    auto view = std::make_unique<ContentView>(models, pages);
    return view;
}

// A strip of tray panel in a fixed colour showing the tray picture at tray sizes, drawn for the
// pixels of the device it lands on as a tray host would.
class TrayCell final : public QWidget {
public:
    TrayCell(MenuBarStyle style, MenuBarFigures figures, QColor panel)
        : style_(style), figures_(std::move(figures)), panel_(panel)
    {
        // Fits two pictures, 22 and 44 wide, with 6-px gaps: 6+22+6+44+6 = 84. The height of 52
        // leaves 4 px above and below the larger one.
        setFixedSize(84, 52);
        setToolTip(MenuBarLabel::toolTip(style, figures_));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), panel_);
        // Each picture is rendered at side × ratio device pixels; at a ratio of 2, the 22-px
        // picture is 44 pixels wide. It is then tagged with the same ratio, so it draws at 22
        // logical px without scaling.
        const qreal ratio = painter.device()->devicePixelRatioF();
        qreal x = 6;
        for (const int side : {22, 44}) {
            QImage picture = MenuBarLabel::trayPicture(style_, figures_, qRound(side * ratio));
            picture.setDevicePixelRatio(ratio);
            // Centred vertically: (52 − 22) / 2 = 15 and (52 − 44) / 2 = 4.
            painter.drawImage(QPointF(x, (height() - side) / 2.0), picture);
            // x runs 6 → 34 → 84, the cell's full width.
            x += side + 6;
        }
    }

private:
    MenuBarStyle style_;
    MenuBarFigures figures_;
    QColor panel_;
};

std::unique_ptr<QWidget> trayLabels()
{
    auto page = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(page.get());
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    QList<double> history;
    // Fourteen values between 10 and 99 in a jagged order: i = 0, 1, 2, 3 gives 10, 47, 84, 31.
    for (int i = 0; i < 14; ++i) history.append(10 + (i * 37) % 90);
    struct Row {
        const char* name;
        MenuBarFigures figures;
        QColor panel;
    };
    const QColor dark(0x2B, 0x2B, 0x2E);
    const QColor light(0xE8, 0xE8, 0xEA);
    // Each figure set appears once on the dark panel and once on the light one.
    const Row rows[] = {{"healthy, dark panel", {100, 23, 61, history}, dark},
                        {"strained, dark panel", {58, 97, 88, history}, dark},
                        {"healthy, light panel", {100, 23, 61, history}, light},
                        {"strained, light panel", {58, 97, 88, history}, light}};
    // Column 0 holds the row names, so the style headings start at column 1.
    int column = 1;
    // Headings and cells walk allCases in the same order, which keeps each cell under its style's
    // heading.
    for (MenuBarStyle style : allCases<MenuBarStyle>()) {
        grid->addWidget(new QLabel(title(style)), 0, column++, Qt::AlignCenter);
    }
    int row = 1;
    for (const Row& r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.name)), row, 0);
        // Reset for each row so every row's cells line up with the headings.
        column = 1;
        for (MenuBarStyle style : allCases<MenuBarStyle>()) grid->addWidget(new TrayCell(style, r.figures, r.panel), row, column++);
        ++row;
    }
    return page;
}

// The two "minimum" scenes render the cpu and overview pages at the smaller size.
const Registration shell{{
    {QStringLiteral("main-window-overview"), {1100, 760}, [] { return mainWindow(SidebarItem::overview); }},
    {QStringLiteral("main-window-sensors"), {1100, 760}, [] { return mainWindow(SidebarItem::sensors); }},
    {QStringLiteral("main-window-minimum"), {720, 524}, [] { return mainWindow(SidebarItem::cpu); }},
    {QStringLiteral("main-window-minimum-overview"), {720, 524}, [] { return mainWindow(SidebarItem::overview); }},
    {QStringLiteral("tray-labels"), {620, 300}, trayLabels},
}};

} // namespace
} // namespace orvalis::gallery

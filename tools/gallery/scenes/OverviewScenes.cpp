// Scenes of the health overview before the first sample, on a calm machine, on a strained one,
// on one with neither a graphics device nor a power reading ("-bare"), and in the first minutes
// of a pegged processor, before its ten-minute average exists; and of the share card in both
// looks.
#include "app/UI/Overview/OverviewView.h"
#include "app/UI/Overview/ShareCard.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/scenes/PassFixture.h"

#include <QPainter>

namespace orvalis::gallery {
namespace {

constexpr quint64 GB = 1'000'000'000;
constexpr quint64 MiB = 1ull << 20;

AppUsage app(const QString& name, quint64 memory, bool bundled = false)
{
    ProcessUsage process;
    process.pid = 1000 + int(memory % 997);
    process.name = name;
    process.memory = memory;
    process.cpu = 4;
    const std::optional<QString> bundle =
        bundled ? std::optional<QString>(QStringLiteral("/usr/share/applications/") + name + QStringLiteral(".desktop"))
                : std::nullopt;
    const QString id = name == AppUsage::systemOwnerKey ? name : bundle.value_or(QStringLiteral("proc:") + name);
    return AppUsage{id, name, bundle, std::nullopt, {process}};
}

Tick calmMachine()
{
    Tick tick;
    SystemSnapshot& s = tick.snapshot;
    s.cpu.total = 14;
    s.cpu.perCore = QList<double>(12, 14.0);
    s.cpu.load1 = 1.42;
    s.memory = {32ull << 30, 9ull << 30, 2ull << 30, 512 * MiB, 6ull << 30, 14ull << 30, 0, MemoryStats::Pressure::normal};
    s.disk = {820'000, 310'000, {{QStringLiteral("root"), QStringLiteral("/"), 1000 * GB, 612 * GB}}};
    s.network.inRate = 420'000;
    s.network.outRate = 38'000;
    s.gpu.name = QStringLiteral("Radeon 780M");
    s.gpu.utilization = 9;
    s.gpu.measured = true;
    s.gpu.found = true;
    s.battery.systemPower = 23.5;
    s.battery.powerMeasured = true;
    s.apps = {app(QStringLiteral("macOS"), 3200 * MiB), app(QStringLiteral("Firefox"), 2400 * MiB, true),
              app(QStringLiteral("Code"), 1900 * MiB, true), app(QStringLiteral("Slack"), 820 * MiB, true),
              app(QStringLiteral("node"), 610 * MiB), app(QStringLiteral("Terminal"), 240 * MiB, true),
              app(QStringLiteral("Music"), 180 * MiB, true)};
    return tick;
}

// Memory pressure with a bundled app in the lead, a nearly full disk, a worn battery and an
// idle development server.
Tick strainedMachine()
{
    Tick tick = calmMachine();
    SystemSnapshot& s = tick.snapshot;
    s.memory.pressure = MemoryStats::Pressure::warning;
    s.disk.volumes = {{QStringLiteral("root"), QStringLiteral("/"), 500 * GB, 38 * GB}};
    s.battery = {true, 64, false, false, 1020, 74.6, 31, 140, 9.4, true};
    s.apps[1].processes[0].memory = 6200 * MiB;
    DevServer idle;
    idle.pid = 4100;
    idle.name = QStringLiteral("shop-api");
    idle.ports = {8080};
    idle.memory = 180 * MiB;
    tick.projects = QList<DevProject>{DevProject{QStringLiteral("shop"), {idle}}};
    return tick;
}

// A desktop whose graphics device and power draw nobody measures.
Tick bareMachine()
{
    Tick tick = calmMachine();
    tick.snapshot.gpu = GPUStats{};
    tick.snapshot.battery = BatteryStats{};
    return tick;
}

// A fresh start at full load: the history holds no minute yet.
Tick peggedMachine()
{
    Tick tick = calmMachine();
    tick.snapshot.cpu.total = 98;
    tick.snapshot.cpu.perCore = QList<double>(12, 98.0);
    tick.snapshot.cpu.load1 = 11.8;
    return tick;
}

std::unique_ptr<QWidget> overview(const QString& name, const std::function<Tick()>& tick, int passes = 90)
{
    OverviewView::Environment env;
    env.chipName = [] { return QStringLiteral("AMD Ryzen 7 7840U"); };
    return std::make_unique<OverviewView>(passFixture(name, tick, passes), std::move(env));
}

// The card as it is saved, at half size so the picture stays readable.
class ShareCardScene final : public QWidget {
public:
    explicit ShareCardScene(bool dark) : dark_(dark) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppModel& model = passFixture(QStringLiteral("overview-strained"), strainedMachine);
        const ShareCardContent content =
            ShareCardContent::make(model.snapshot(), model.report(), QStringLiteral("Workbench"),
                                   QStringLiteral("AMD Ryzen 7 7840U"));
        QPainter painter(this);
        painter.scale(width() / qreal(shareCardWidth), height() / qreal(shareCardHeight));
        paintShareCard(painter, content, dark_);
    }

private:
    bool dark_;
};

const Registration overviewScenes{{
    {QStringLiteral("overview-first-look"), {1000, 720},
     [] { return overview(QStringLiteral("overview-first-look"), calmMachine, 0); }},
    {QStringLiteral("overview-calm"), {1000, 720}, [] { return overview(QStringLiteral("overview-calm"), calmMachine); }},
    {QStringLiteral("overview-strained"), {1000, 1020},
     [] { return overview(QStringLiteral("overview-strained"), strainedMachine); }},
    {QStringLiteral("overview-bare"), {1000, 720}, [] { return overview(QStringLiteral("overview-bare"), bareMachine); }},
    {QStringLiteral("overview-first-minutes"), {1000, 720},
     [] { return overview(QStringLiteral("overview-first-minutes"), peggedMachine); }},
    {QStringLiteral("share-card-light"), {1200, 630}, [] { return std::make_unique<ShareCardScene>(false); }},
    {QStringLiteral("share-card-dark"), {1200, 630}, [] { return std::make_unique<ShareCardScene>(true); }},
}};

} // namespace
} // namespace orvalis::gallery

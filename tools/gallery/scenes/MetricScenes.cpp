// Scenes of the six metric pages and their headers on a busy machine: live ranges with the app
// list, stored ranges with the heaviest apps, a laptop with devices, a desktop without a battery
// and a machine with neither a graphics device nor a power reading ("-bare").
#include "app/UI/Metrics/MetricHeaderView.h"
#include "app/UI/Metrics/MetricView.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/scenes/SceneModel.h"

#include <QCoreApplication>
#include <QFuture>

#include <cmath>

namespace orvalis::gallery {
namespace {

// Every date in these scenes is counted from this second, so each run draws the same pictures. The
// live passes end at sceneStart + 300, and the stored series end there too.
constexpr double sceneStart = 1'700'000'000;
constexpr quint64 MiB = 1ull << 20;

// Builds the four apps of one pass. Each process's disk and network rates follow from its
// processor use through sceneProcess, so a busier pass also reads and sends more.
QList<AppUsage> apps(double phase)
{
    // Swings a value around base by up to amplitude and clamps it at zero. For example, wave(60,
    // 20) stays between 40 and 80 as phase turns.
    const auto wave = [phase](double base, double amplitude) { return std::max(0.0, base + amplitude * std::sin(phase)); };
    // An app with a bundle path uses that path as its id and as its third field. The others use a
    // "proc:" id or the name alone and leave it empty.
    return {
        AppUsage{QStringLiteral("/usr/share/applications/org.example.Browser.desktop"), QStringLiteral("Web Browser"),
                 QStringLiteral("/usr/share/applications/org.example.Browser.desktop"), std::nullopt,
                 {sceneProcess(4000, "browser", wave(60, 20), 1400 * MiB, 3.1), sceneProcess(4001, "renderer", wave(25, 10), 600 * MiB, 1.2)}},
        AppUsage{QStringLiteral("macOS"), QStringLiteral("macOS"), std::nullopt, std::nullopt,
                 {sceneProcess(1, "systemd", 2, 40 * MiB, 0.2), sceneProcess(300, "Xwayland", wave(8, 4), 180 * MiB, 0.6)}},
        AppUsage{QStringLiteral("proc:node"), QStringLiteral("node"), std::nullopt, std::nullopt,
                 {sceneProcess(5100, "node", wave(30, 12), 420 * MiB, 1.4)}},
        AppUsage{QStringLiteral("/usr/share/applications/org.example.Editor.desktop"), QStringLiteral("Code Editor"),
                 QStringLiteral("/usr/share/applications/org.example.Editor.desktop"), std::nullopt,
                 {sceneProcess(6000, "editor", wave(9, 5), 900 * MiB, 0.8)}},
    };
}

// laptop has a graphics device, a battery, peripherals and a battery sensor. desktop has the
// graphics device and only a system power reading. bare has neither.
enum class Machine { laptop, desktop, bare };

Tick tick(double seconds, Machine machine)
{
    const bool laptop = machine == Machine::laptop;
    Tick t;
    SystemSnapshot& s = t.snapshot;
    // Starts from the empty snapshot, so any part left unset below, such as the battery on bare,
    // keeps its empty value.
    s = SystemSnapshot::empty(Date::fromSecondsSince1970(seconds));
    const double phase = seconds / 23.0;
    s.cpu = {38 + 14 * std::sin(phase), 30 + 10 * std::sin(phase), 8, {72, 64, 40, 35, 12, 9, 4, 1, 22, 30}, 4, 6,
             3.21};
    s.memory = {16384 * MiB, 7200 * MiB, 2100 * MiB, 900 * MiB, 3000 * MiB, 1200 * MiB, 512 * MiB,
                MemoryStats::Pressure::normal};
    // The read rate swings between 1.5 and 3.3 million while the write rate stays fixed. The
    // second volume gives the page more than one disk to list.
    s.disk = {2'400'000 + 900'000 * std::sin(phase), 600'000,
              {{QStringLiteral("root"), QStringLiteral("/"), 500'000'000'000, 182'000'000'000},
               {QStringLiteral("Backup Drive"), QStringLiteral("/media/backup"), 2'000'000'000'000, 120'000'000'000}}};
    s.network.inRate = 1'250'000 + 800'000 * std::sin(phase);
    s.network.outRate = 84'000;
    s.network.interface = QStringLiteral("Wi-Fi");
    if (machine != Machine::bare) {
        s.gpu = {QStringLiteral("Radeon 780M"), 18 + 9 * std::sin(phase), 740 * MiB, true, true};
        if (laptop) s.battery = {true, 76, true, true, 412, 91.7, 0, std::nullopt, 8.4, true};
        else s.battery.systemPower = 38.2;
        // Set after both branches, so the desktop also counts as a measured power source even
        // though it sets only systemPower.
        s.battery.powerMeasured = true;
    }
    s.apps = apps(phase);
    // The same totals go into every pass, so the stored figures in the header do not move.
    t.totals = Totals{24.8, 3'400'000'000, 1'800'000'000, 21'000'000'000, 96'000'000'000};
    SensorsSnapshot sensors;
    // The graphics temperature appears only where a graphics device exists, and the battery
    // temperature only on the laptop.
    if (machine != Machine::bare) sensors.gpuCelsius = 61.4;
    sensors.temperatures = {{QStringLiteral("CPU package"), 64}};
    if (laptop) sensors.temperatures.append({QStringLiteral("BAT0 Battery"), 31.5});
    t.sensors = sensors;
    if (laptop)
        t.peripherals = QList<PeripheralBattery>{{QStringLiteral("Travel Mouse"), 64, PeripheralBattery::Kind::mouse},
                                                 {QStringLiteral("Headphones"), 12, PeripheralBattery::Kind::headphones}};
    return t;
}

// Five minutes of passes, so the live chart is full.
std::unique_ptr<SceneHost> sampled(Machine machine)
{
    // The host's clock stands at the last pass, so the live window ends exactly where the samples
    // do.
    const double end = sceneStart + 300;
    auto host = std::make_unique<SceneHost>(Date::fromSecondsSince1970(end));
    // Applies passes from +2 through +300 in steps of 2, 150 ticks in date order. The doubles stay
    // whole numbers, so the count is exact.
    for (double t = sceneStart + 2; t <= end; t += 2) host->model().apply(tick(t, machine));
    return host;
}

// Fakes what the history store returns for a range: one point per bucket and the heaviest apps.
HistoryLoad storedLoad(HistoryRange range, Metric metric)
{
    HistoryLoad load;
    const int64_t bucket = bucketSeconds(range);
    // For example, a 24-hour window with hourly buckets would give 24 points. The last point is
    // dated one bucket before sceneStart + 300.
    const int64_t count = windowSeconds(range) / bucket;
    // Memory is on a byte scale, disk and network on a rate scale, and everything else on a
    // percent-like scale of 40. Values run from 0.05 to 0.85 of the scale, so 2 to 34 when the
    // scale is 40.
    const double scale = metric == Metric::memory ? 9e9 : metric == Metric::network || metric == Metric::disk ? 2e6 : 40;
    for (int64_t i = 0; i < count; ++i) {
        // x runs from 0 to just under 12 rad across the window, about two slow swings with a
        // faster ripple on top.
        const double x = double(i) / double(count) * 12;
        load.points.append({Date::fromSecondsSince1970(sceneStart + 300 - double((count - i) * bucket)),
                            scale * (0.45 + 0.3 * std::sin(x) + 0.1 * std::sin(x * 5.3))});
    }
    // These use the same display names and bundle paths as apps(), so the stored list names the
    // apps the live list shows.
    load.apps = {{QStringLiteral("Web Browser"), QStringLiteral("/usr/share/applications/org.example.Browser.desktop"), scale * 0.3},
                 {QStringLiteral("node"), std::nullopt, scale * 0.18},
                 {QStringLiteral("macOS"), std::nullopt, scale * 0.1},
                 {QStringLiteral("Code Editor"), QStringLiteral("/usr/share/applications/org.example.Editor.desktop"), scale * 0.04}};
    return load;
}

std::unique_ptr<QWidget> metricPage(Metric metric, HistoryRange range, Machine machine = Machine::laptop)
{
    auto host = sampled(machine);
    auto* page = new MetricView(host->model(), metric);
    // The loader ignores the store and its second metric. It answers at once with the stored
    // series of the chart's metric for the shown range.
    page->setLoader([](HistoryStore&, Metric chart, Metric, HistoryRange shown) {
        return QtFuture::makeReadyFuture(storedLoad(shown, chart));
    });
    // Set after the loader, so any load this range starts goes through storedLoad.
    page->setRange(range);
    host->setPage(page);
    // The stored answer is ready at once; let the page take it before the picture.
    QCoreApplication::processEvents();
    return host;
}

// The header scenes always use the laptop and set no range.
std::unique_ptr<QWidget> header(Metric metric)
{
    auto host = sampled(Machine::laptop);
    auto* view = new MetricHeaderView(host->model(), metric);
    view->setContentsMargins(20, 20, 20, 20);
    host->setPage(view);
    return host;
}

// Each entry gives a scene name, its picture size and a factory. Live ranges show the 150 sampled
// passes, and the other ranges show storedLoad. Desktop and bare variants exist only for the
// graphics and energy pages.
const Registration metricScenes{{
    {QStringLiteral("metric-cpu-live"), {900, 1200}, [] { return metricPage(Metric::cpu, HistoryRange::live); }},
    {QStringLiteral("metric-memory-24h"), {900, 900}, [] { return metricPage(Metric::memory, HistoryRange::h24); }},
    {QStringLiteral("metric-disk-7d"), {900, 900}, [] { return metricPage(Metric::disk, HistoryRange::d7); }},
    {QStringLiteral("metric-network-30d"), {900, 800}, [] { return metricPage(Metric::network, HistoryRange::d30); }},
    {QStringLiteral("metric-gpu-12h"), {900, 900}, [] { return metricPage(Metric::gpu, HistoryRange::h12); }},
    {QStringLiteral("metric-energy-live"), {900, 1100}, [] { return metricPage(Metric::energy, HistoryRange::live); }},
    {QStringLiteral("metric-energy-desktop"), {900, 500},
     [] { return metricPage(Metric::energy, HistoryRange::live, Machine::desktop); }},
    {QStringLiteral("metric-gpu-bare"), {900, 760}, [] { return metricPage(Metric::gpu, HistoryRange::live, Machine::bare); }},
    {QStringLiteral("metric-energy-bare"), {900, 760},
     [] { return metricPage(Metric::energy, HistoryRange::live, Machine::bare); }},
    {QStringLiteral("metric-header-cpu"), {860, 260}, [] { return header(Metric::cpu); }},
    {QStringLiteral("metric-header-memory"), {860, 220}, [] { return header(Metric::memory); }},
    {QStringLiteral("metric-header-disk"), {860, 300}, [] { return header(Metric::disk); }},
    {QStringLiteral("metric-header-network"), {860, 140}, [] { return header(Metric::network); }},
    {QStringLiteral("metric-header-gpu"), {860, 140}, [] { return header(Metric::gpu); }},
    {QStringLiteral("metric-header-energy"), {860, 260}, [] { return header(Metric::energy); }},
}};

} // namespace
} // namespace orvalis::gallery

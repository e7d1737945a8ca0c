#pragma once

// App models for the page scenes: each never samples the machine and is fed two passes of one
// fixture tick, so its report, live series and lists are those of that tick.
#include "app/Model/AppModel.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/ManualExecutor.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>

#include <memory>

namespace orvalis::gallery {

// A sampling timer that never fires: the scenes apply their passes by hand.
class IdleTimer final : public SamplingTimer {
public:
    void schedule(double, double, double) override {}
};

// The fixed moment the scenes are dated at, so pictures do not change from run to run.
inline constexpr double fixtureSeconds = 1'700'000'000;

// The model named `name`, made on first use and fed `passes` variations of the tick (dated
// here); with no passes it shows what a page shows before the first sample.
inline AppModel& passFixture(const QString& name, const std::function<Tick()>& makeTick, int passes = 90)
{
    struct Fixture {
        FakeClock clock;
        ManualExecutor main;
        std::unique_ptr<Settings> settings;
        std::unique_ptr<AppModel> model;
    };
    static QHash<QString, Fixture*> fixtures;
    if (Fixture* existing = fixtures.value(name)) return *existing->model;

    auto* fixture = new Fixture;
    const QString folder = gallery::scratchFolder(QStringLiteral("pass-%1").arg(name));
    fixture->clock.setNow(Date::fromSecondsSince1970(fixtureSeconds));
    fixture->settings = std::make_unique<Settings>(folder + QStringLiteral("/settings.conf"));
    AppModel::Environment env;
    env.settings = fixture->settings.get();
    env.clock = &fixture->clock;
    env.mainExecutor = &fixture->main;
    env.historyPath = folder + QStringLiteral("/history.sqlite");
    env.samplerParts = [] { return SamplerParts{}; };
    env.timer = [](SerialQueue&, std::function<void()>) { return std::make_unique<IdleTimer>(); };
    env.windowVisible = [] { return true; };
    env.publishWidgets = [](const HealthReport&, const SystemSnapshot&, HistoryStore&) {};
    env.scanStartupItems = [] { return QList<StartupItem>{}; };
    env.runUserInitiated = [](std::function<void()> work) { work(); };
    fixture->model = std::make_unique<AppModel>(std::move(env));

    // A few minutes of passes, so the sparklines have a line to draw.
    Tick tick = makeTick();
    for (int pass = 0; pass < passes; ++pass) {
        fixture->clock.advance(2);
        tick.snapshot.date = fixture->clock.now();
        const double wave = std::sin(pass * 0.21);
        Tick varied = tick;
        varied.snapshot.cpu.total = std::max(0.0, tick.snapshot.cpu.total * (1 + 0.35 * wave));
        varied.snapshot.network.inRate = tick.snapshot.network.inRate * (1 + 0.6 * std::sin(pass * 0.37));
        varied.snapshot.disk.readRate = tick.snapshot.disk.readRate * (1 + 0.5 * std::cos(pass * 0.29));
        varied.snapshot.gpu.utilization = std::max(0.0, tick.snapshot.gpu.utilization * (1 + 0.5 * wave));
        if (pass + 1 < passes) varied.alerts.clear();
        fixture->model->apply(varied);
    }
    fixtures.insert(name, fixture);
    return *fixture->model;
}

} // namespace orvalis::gallery

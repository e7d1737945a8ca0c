#pragma once

#include "app/App/Wiring/MachineParts.h"
#include "app/Model/AppModel.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/ManualExecutor.h"

#include <QTemporaryDir>

#include <functional>

namespace orvalis::bench {

// The app model with this machine's parts but no sampler of its own: the benchmark hands it
// ticks. Its settings and history live in a temporary folder.
class IdleAppModel {
    class IdleTimer final : public SamplingTimer {
    public:
        void schedule(double, double, double) override {}
    };
    class NoControl final : public ProcessControl {
    public:
        bool signal(qint32, quint64, int) override { return false; }
        bool terminateApplication(const RunningApplication&, bool) override { return false; }
    };

public:
    // `prepare` sees the settings before the model reads them.
    explicit IdleAppModel(const std::function<void(Settings&)>& prepare = {})
    {
        if (prepare) prepare(settings);
        AppModel::Environment env;
        env.settings = &settings;
        env.clock = &clock;
        env.mainExecutor = &main;
        env.historyPath = dir.filePath(QStringLiteral("history.sqlite"));
        env.samplerParts = [] { return SamplerParts{}; };
        env.timer = [](SerialQueue&, std::function<void()>) { return std::make_unique<IdleTimer>(); };
        env.windowVisible = [] { return true; };
        env.processControl = &control;
        model = std::make_unique<AppModel>(machineEnvironment(std::move(env)));
    }

    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    FakeClock clock;
    ManualExecutor main;
    NoControl control;
    std::unique_ptr<AppModel> model;
};

} // namespace orvalis::bench

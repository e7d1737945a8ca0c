#pragma once

// An app model for page scenes: fixed readers that never run, a clock stopped at a fixed moment
// and a history database in a temporary folder. Published state is set by applying ticks.
#include "app/Model/AppModel.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/ManualExecutor.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace orvalis::gallery {

// A process of a scene, with an executable under /usr/bin and the rates that follow from its
// processor use.
inline ProcessUsage sceneProcess(qint32 pid, const QString& name, double cpu, quint64 memory, double power = 0,
                                 QList<int> ports = {})
{
    ProcessUsage p;
    p.pid = pid;
    p.name = name;
    p.path = QStringLiteral("/usr/bin/") + name;
    p.cpu = cpu;
    p.memory = memory;
    p.diskRead = cpu * 20'000;
    p.diskWrite = cpu * 9'000;
    p.netIn = cpu * 30'000;
    p.netOut = cpu * 4'000;
    p.power = power;
    p.ports = std::move(ports);
    return p;
}

class SceneModel final : public QObject {
public:
    explicit SceneModel(Date now, QObject* parent = nullptr) : QObject(parent)
    {
        clock_.setNow(now);
        AppModel::Environment env;
        env.settings = &settings_;
        env.clock = &clock_;
        env.mainExecutor = &main_;
        env.historyPath = dir_.filePath(QStringLiteral("history.sqlite"));
        env.samplerParts = [] { return SamplerParts{}; };
        env.timer = [](SerialQueue&, std::function<void()>) { return std::make_unique<Idle>(); };
        env.windowVisible = [] { return true; };
        model_ = std::make_unique<AppModel>(std::move(env));
    }

    AppModel& model() { return *model_; }
    FakeClock& clock() { return clock_; }
    HistoryStore& history() { return model_->history(); }

private:
    class Idle final : public SamplingTimer {
    public:
        void schedule(double, double, double) override {}
    };

    QTemporaryDir dir_;
    Settings settings_{dir_.filePath(QStringLiteral("settings.conf"))};
    FakeClock clock_;
    ManualExecutor main_;
    std::unique_ptr<AppModel> model_;
};

// A scene's root: owns the model the page reads, so both go together.
class SceneHost final : public QWidget {
public:
    explicit SceneHost(Date now) : model_(new SceneModel(now, this))
    {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    SceneModel& scene() { return *model_; }
    AppModel& model() { return model_->model(); }
    void setPage(QWidget* page) { layout_->addWidget(page); }

private:
    SceneModel* model_;
    QVBoxLayout* layout_;
};

} // namespace orvalis::gallery

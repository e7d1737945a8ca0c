/*
 * Runs the per-app volume engine from the main thread. start() builds the engine, wires its change
 * callback and starts it, and every later request travels to the engine's queue through
 * queueOnEngine. Engine reports come back as blocks posted to the main executor, which update each
 * published value and emit its signal only when it moved. refreshPending_ is set on the main
 * thread and cleared by a marker task queued behind the pending work.
 */
#include "app/Model/AppVolumeController.h"

#include "app/Audio/AudioEngine.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvalis {

AppVolumeController::AppVolumeController(EngineFactory makeEngine, MainExecutor& main, QObject* parent)
    : QObject(parent), makeEngine_(std::move(makeEngine)), main_(main)
{
}

AppVolumeController::~AppVolumeController() = default;

void AppVolumeController::start()
{
    if (engine_ || !makeEngine_) return;
    engine_ = makeEngine_();
    if (!engine_) return;
    QPointer<AppVolumeController> self(this);
    MainExecutor* main = &main_;
    // The callback copies the report into a block posted to the main executor, and the QPointer
    // drops that block if the controller was destroyed before it ran.
    engine_->setOnChange([self, main](const QList<AudioAppSession>& sessions, bool denied, bool missing) {
        main->post([self, sessions, denied, missing] {
            if (!self) return;
            if (self->serviceMissing_ != missing) {
                self->serviceMissing_ = missing;
                emit self->serviceMissingChanged();
            }
            if (self->sessions_ != sessions) {
                self->sessions_ = sessions;
                emit self->sessionsChanged();
            }
            if (self->permissionDenied_ != denied) {
                self->permissionDenied_ = denied;
                emit self->permissionDeniedChanged();
            }
        });
    });
    engine_->start();
    // The queue is serial: this runs after the first refresh that start() queued.
    refreshPending_ = true;
    postRefreshDone();
}

void AppVolumeController::setVolume(float volume, qint32 pid)
{
    // Not a number would pass the clamp and reach the render thread.
    if (!std::isfinite(volume)) return;
    // For example, 2.0 becomes 1.5 and -0.3 becomes 0. The visible row changes before the engine
    // applies it, so the page shows the new gain at once.
    const float clamped = std::clamp(volume, 0.0f, 1.5f);
    for (AudioAppSession& session : sessions_) {
        if (session.pid != pid) continue;
        session.volume = clamped;
        emit sessionsChanged();
        break;
    }
    // Sent even when no visible row has this pid.
    queueOnEngine([pid, clamped](AudioEngine& engine) {
        engine.update(pid, [clamped](AudioEngine::Setting& setting) { setting.volume = clamped; });
    });
}

void AppVolumeController::setMuted(bool muted, qint32 pid)
{
    for (AudioAppSession& session : sessions_) {
        if (session.pid != pid) continue;
        session.isMuted = muted;
        emit sessionsChanged();
        break;
    }
    queueOnEngine([pid, muted](AudioEngine& engine) {
        engine.update(pid, [muted](AudioEngine::Setting& setting) { setting.isMuted = muted; });
    });
}

void AppVolumeController::refresh()
{
    // A second call while one still waits, or a call before start(), is dropped.
    if (refreshPending_ || !engine_) return;
    refreshPending_ = true;
    queueOnEngine([](AudioEngine& engine) { engine.refresh(); });
    postRefreshDone();
}

void AppVolumeController::queueOnEngine(std::function<void(AudioEngine&)> step)
{
    if (!engine_) return;
    AudioEngine* engine = engine_.get();
    engine->queue().async([engine, step = std::move(step)] { step(*engine); });
}

void AppVolumeController::postRefreshDone()
{
    QPointer<AppVolumeController> self(this);
    MainExecutor* main = &main_;
    queueOnEngine([self, main](AudioEngine&) {
        main->post([self] {
            if (self) self->refreshPending_ = false;
        });
    });
}

} // namespace orvalis

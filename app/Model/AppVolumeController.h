#pragma once

#include "app/Audio/AudioAppSession.h"
#include "platform/runtime/MainExecutor.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace orvalis {

class AudioEngine;

// The per-app volume engine's front on the main thread: publishes the Sound page's rows, the
// permission flag and whether the sound service answers, applies the user's changes to the visible rows at once and hands them
// to the engine, and lets at most one refresh wait on the engine's queue. Idle until start():
// the engine is made and started only when the Sound page is first built.
class AppVolumeController : public QObject {
    Q_OBJECT

public:
    using EngineFactory = std::function<std::unique_ptr<AudioEngine>()>;

    AppVolumeController(EngineFactory makeEngine, MainExecutor& main, QObject* parent = nullptr);
    ~AppVolumeController() override;

    // Makes and starts the engine the first time; later calls do nothing.
    void start();
    bool isStarted() const { return engine_ != nullptr; }

    const QList<AudioAppSession>& sessions() const { return sessions_; }
    bool permissionDenied() const { return permissionDenied_; }
    // No sound service answered the engine's last look.
    bool serviceMissing() const { return serviceMissing_; }
    bool refreshPending() const { return refreshPending_; }

    // Gains run from 0 to 1.5; a value that is not finite is ignored.
    void setVolume(float volume, qint32 pid);
    void setMuted(bool muted, qint32 pid);
    // Asks for a rediscovery unless one is already waiting.
    void refresh();

signals:
    void sessionsChanged();
    void permissionDeniedChanged();
    void serviceMissingChanged();

private:
    void queueOnEngine(std::function<void(AudioEngine&)> step);
    void postRefreshDone();

    EngineFactory makeEngine_;
    MainExecutor& main_;
    QList<AudioAppSession> sessions_;
    bool permissionDenied_ = false;
    bool serviceMissing_ = false;
    std::unique_ptr<AudioEngine> engine_;
    bool refreshPending_ = false;
};

} // namespace orvalis

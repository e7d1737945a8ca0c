#pragma once

#include "app/Audio/AudioAppSession.h"
#include "app/Audio/ProcessTap.h"
#include "platform/AudioHal.h"
#include "platform/ProcessSource.h"
#include "platform/runtime/SerialQueue.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvalis {

// Owns all per-app volume state and does all its work on the serial queue "Orvalis.audio":
// finds the apps that have audio processes, keeps each adjusted app's tap in step with its
// processes, the default output device and the user's setting, and produces the rows of the
// Sound page. Settings live in memory only, until the app quits.
class AudioEngine {
public:
    struct Setting {
        float volume = 1.0f;
        bool isMuted = false;

        bool operator==(const Setting&) const = default;
    };

    struct Parts {
        std::shared_ptr<AudioHal> hal;
        // The running apps and responsible processes; used on the engine's queue only.
        std::shared_ptr<ProcessSource> processes;
        qint32 ownPID = 0;
        // Where the failure line of a tap goes (the system log when empty).
        std::function<void(const QString&)> log;
    };

    // `serviceMissing`: the sound service did not answer the last listing.
    using OnChange =
        std::function<void(const QList<AudioAppSession>& sessions, bool permissionDenied, bool serviceMissing)>;
    // How long a quit waits for the sound service at most.
    static constexpr std::chrono::milliseconds quitTimeout{2000};

    explicit AudioEngine(Parts parts);
    // Removes the listeners and every tap before the queue goes.
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    SerialQueue& queue() { return queue_; }
    // Set before start(); called on the queue.
    void setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }

    // Main thread, once: listens for device and process-list changes, runs the first refresh,
    // and removes every tap when the application is about to quit.
    void start();
    // Synchronously, from any thread but the queue: every tap is stopped and destroyed. Calls
    // to the sound service give up after `quitTimeout`, one under way included.
    void removeAllTaps();

    // Everything below runs on the queue.
    void refresh();
    void update(qint32 pid, const std::function<void(Setting&)>& change);
    std::optional<Setting> setting(qint32 pid) const;
    void applyTap(qint32 pid, bool forceRebuild);
    void requestPermission();

    const QList<AudioAppSession>& sessions() const { return sessions_; }
    bool permissionDenied() const { return permissionDenied_; }
    bool serviceMissing() const { return serviceMissing_; }
    const std::map<qint32, std::unique_ptr<ProcessTap>>& taps() const { return taps_; }

private:
    void publish();
    void removeTap(qint32 pid) { taps_.erase(pid); }

    Parts parts_;
    OnChange onChange_;
    QHash<QString, Setting> settings_;
    QHash<qint32, QString> settingKeys_;
    QHash<qint32, QSet<AudioObjectID>> processObjects_;
    QHash<qint32, QString> names_;
    QList<AudioAppSession> sessions_;
    std::map<qint32, std::unique_ptr<ProcessTap>> taps_;
    bool permissionDenied_ = false;
    bool serviceMissing_ = false;
    bool permissionRequestInFlight_ = false;
    QList<int> listeners_;
    QMetaObject::Connection terminationHook_;
    // Lets a late permission answer see that the engine is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last member: destroyed first, after the destructor drained it.
    SerialQueue queue_{"Orvalis.audio"};
};

} // namespace orvalis

/*
 * Tracks which apps play audio and applies per-app volume and mute through process taps. start
 * queues the first refresh on the engine's own queue and adds HAL listeners for the default output
 * device and the process list. refresh rebuilds the rows, drops taps of apps that are gone, taps
 * apps whose stored setting is not full volume, and rebuilds taps whose process objects changed.
 * Settings are keyed by bundle id (or "pid:" plus the name), not by pid, so they outlast a
 * restarted app. Changes end in publish, which passes the rows and the permission and service
 * flags to onChange_.
 */
#include "app/Audio/AudioEngine.h"

#include "app/Audio/AudioCapturePermission.h"
#include "app/Audio/AudioProcess.h"
#include "app/Audio/ResponsibleApp.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

namespace orvalis {

namespace {

// Names compare by their lower-case forms, code point by code point.
bool namePrecedes(const QString& a, const QString& b)
{
    // Both names are lowered, then compared by UCS-4 code point: "alpha" precedes "Beta", and
    // letters outside ASCII sort by code point, not by locale.
    const QList<uint> left = a.toLower().toUcs4();
    const QList<uint> right = b.toLower().toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

} // namespace

AudioEngine::AudioEngine(Parts parts) : parts_(std::move(parts))
{
    // Without a log callback, lines go unquoted to qWarning.
    if (!parts_.log) parts_.log = [](const QString& line) { qWarning().noquote() << line; };
}

AudioEngine::~AudioEngine()
{
    // The quit hook and listeners go first so no new callback arrives. Resetting alive_ expires
    // the weak pointers that permission completions hold, so a late answer returns without
    // touching the engine.
    QObject::disconnect(terminationHook_);
    for (const int listener : std::as_const(listeners_)) parts_.hal->removeListener(listener);
    alive_.reset();
    // Runs after every task already queued, so nothing touches the state once it is gone.
    queue_.sync([this] { taps_.clear(); });
}

void AudioEngine::start()
{
    queue_.async([this] {
        // A new default output device rebuilds every tap with forceRebuild. The pids are copied
        // first because applyTap can erase from taps_.
        listeners_.append(parts_.hal->addListener(AudioPropertyChange::defaultOutputDevice, queue_, [this] {
            QList<qint32> pids;
            for (const auto& entry : taps_) pids.append(entry.first);
            for (const qint32 pid : std::as_const(pids)) applyTap(pid, true);
        }));
        listeners_.append(parts_.hal->addListener(AudioPropertyChange::processObjectList, queue_, [this] { refresh(); }));
        refresh();
    });
    if (auto* app = QCoreApplication::instance())
        terminationHook_ = QObject::connect(app, &QCoreApplication::aboutToQuit, [this] { removeAllTaps(); });
}

void AudioEngine::removeAllTaps()
{
    // A sound service that does not answer must not hold the quit up.
    parts_.hal->giveUpBy(std::chrono::steady_clock::now() + quitTimeout);
    // The deadline bounds the HAL calls that clearing the taps makes; sync waits for the tasks
    // already queued.
    queue_.sync([this] { taps_.clear(); });
}

void AudioEngine::refresh()
{
    const qint32 ownPID = parts_.ownPID;
    const QList<RunningApp> regularApps = ResponsibleApp::regularApps(*parts_.processes);
    const ResponsibleApp::Lookups lookups = ResponsibleApp::lookups(*parts_.processes, regularApps);

    struct AppFacts {
        QString name;
        std::optional<QString> bundleID;
        std::optional<QString> bundlePath;
    };
    QHash<qint32, QSet<AudioObjectID>> objects;
    QSet<qint32> playing;
    QHash<qint32, AppFacts> apps;
    QList<qint32> appOrder;

    const QList<AudioProcess> audioProcesses = allAudioProcesses(*parts_.hal);
    serviceMissing_ = !parts_.hal->isAvailable();
    for (const AudioProcess& process : audioProcesses) {
        // Skips invalid pids and this process. A process with no owning regular app is kept only
        // while it runs output, and then under its own pid.
        if (process.pid <= 0 || process.pid == ownPID) continue;
        const std::optional<RunningApp> owner =
            ResponsibleApp::owner(process.pid, process.bundleID, regularApps, lookups);
        if (!owner && !process.isRunningOutput) continue;
        // Processes of one app gather under the owner's pid, giving one row per app: two helper
        // processes of one browser add both object ids to the browser's set.
        const qint32 appPID = owner ? owner->pid : process.pid;
        if (appPID == ownPID) continue;

        objects[appPID].insert(process.objectID);
        if (process.isRunningOutput) playing.insert(appPID);
        // The first process seen for an app sets its facts; later ones add only their objects and
        // playing state.
        if (apps.contains(appPID)) continue;

        AppFacts facts;
        // Name fallback: owner's name, then the process name, then the bundle id, then "PID 812"
        // for pid 812.
        if (owner && !owner->name.isEmpty())
            facts.name = owner->name;
        else if (const std::optional<QString> name = ResponsibleApp::processName(*parts_.processes, process.pid))
            facts.name = *name;
        else if (process.bundleID)
            facts.name = *process.bundleID;
        else
            facts.name = QStringLiteral("PID %1").arg(process.pid);
        if (owner && !owner->bundleID.isEmpty())
            facts.bundleID = owner->bundleID;
        else
            facts.bundleID = process.bundleID;
        if (owner && !owner->bundlePath.isEmpty()) facts.bundlePath = owner->bundlePath;
        apps.insert(appPID, facts);
        appOrder.append(appPID);
    }

    processObjects_ = objects;
    names_.clear();
    settingKeys_.clear();
    for (auto it = apps.cbegin(); it != apps.cend(); ++it) {
        names_.insert(it.key(), it->name);
        // Two apps without a bundle id and with the same name share a key, and so share one
        // setting.
        settingKeys_.insert(it.key(), it->bundleID ? *it->bundleID : QStringLiteral("pid:") + it->name);
    }

    // Taps of apps that no longer have audio objects are dropped.
    for (auto it = taps_.begin(); it != taps_.end();) {
        if (!objects.contains(it->first))
            it = taps_.erase(it);
        else
            ++it;
    }
    for (const qint32 pid : std::as_const(appOrder)) {
        if (taps_.count(pid)) continue;
        const std::optional<Setting> wanted = setting(pid);
        // Only an app with no tap and a stored setting that is muted or not at 1.0 gets a tap
        // here.
        if (wanted && (wanted->isMuted || wanted->volume != 1.0f)) applyTap(pid, false);
    }
    QList<qint32> tapped;
    for (const auto& entry : taps_) tapped.append(entry.first);
    // The pids are copied first because applyTap may erase entries; a tap is rebuilt when its
    // app's object set changed.
    for (const qint32 pid : std::as_const(tapped)) {
        const auto tap = taps_.find(pid);
        if (tap == taps_.end()) continue;
        if (!objects.contains(pid) || objects.value(pid) != tap->second->processObjects()) applyTap(pid, true);
    }

    // Once set, the flag is checked again at each refresh and stays set only while preflight still
    // answers 1; an absent answer clears it.
    if (permissionDenied_) permissionDenied_ = AudioCapturePermission::preflight(*parts_.hal) == 1;

    QList<AudioAppSession> sessions;
    for (const qint32 pid : std::as_const(appOrder)) {
        const AppFacts& facts = apps[pid];
        const Setting wanted = setting(pid).value_or(Setting{});
        sessions.append(AudioAppSession{pid, facts.name, facts.bundleID, playing.contains(pid), wanted.volume,
                                        wanted.isMuted, facts.bundlePath});
    }
    // Playing rows come first, then rows by name; the stable sort keeps the order in which
    // processes appeared for equal names.
    std::stable_sort(sessions.begin(), sessions.end(), [](const AudioAppSession& a, const AudioAppSession& b) {
        if (a.isPlaying != b.isPlaying) return a.isPlaying;
        return namePrecedes(a.name, b.name);
    });
    sessions_ = sessions;
    publish();
}

void AudioEngine::update(qint32 pid, const std::function<void(Setting&)>& change)
{
    // An unknown pid is ignored. Otherwise the change edits the setting under the app's key, and a
    // default one is created when none exists yet.
    const auto key = settingKeys_.constFind(pid);
    if (key == settingKeys_.cend()) return;
    change(settings_[*key]);
    applyTap(pid, false);
    publish();
}

std::optional<AudioEngine::Setting> AudioEngine::setting(qint32 pid) const
{
    const auto key = settingKeys_.constFind(pid);
    if (key == settingKeys_.cend()) return std::nullopt;
    const auto found = settings_.constFind(*key);
    if (found == settings_.cend()) return std::nullopt;
    return *found;
}

void AudioEngine::applyTap(qint32 pid, bool forceRebuild)
{
    const Setting wanted = setting(pid).value_or(Setting{});
    // The row takes the wanted values first, so the published row shows them even when no tap
    // results below.
    for (AudioAppSession& session : sessions_) {
        if (session.pid != pid) continue;
        session.volume = wanted.volume;
        session.isMuted = wanted.isMuted;
        break;
    }
    // Muted means gain 0. Unmuted at exactly 1.0 needs no tap, so any existing one is removed.
    const float gain = wanted.isMuted ? 0.0f : wanted.volume;
    if (!wanted.isMuted && gain == 1.0f) {
        removeTap(pid);
        return;
    }
    const auto objects = processObjects_.constFind(pid);
    if (objects == processObjects_.cend() || objects->isEmpty()) {
        removeTap(pid);
        return;
    }
    const AudioObjectID device = parts_.hal->defaultOutputDevice().value_or(0);

    const auto existing = taps_.find(pid);
    // The same device and the same objects only move the tap's target gain; anything else, or
    // forceRebuild, makes a new tap.
    if (existing != taps_.end() && !forceRebuild && existing->second->outputDevice() == device &&
        existing->second->processObjects() == *objects) {
        existing->second->state().setTarget(gain);
        return;
    }
    removeTap(pid);

    // Preflight 1 marks the app denied and stops; any other non-zero answer asks the user and
    // stops; 0 or no check at all goes on to create the tap.
    if (const std::optional<std::int32_t> preflight = AudioCapturePermission::preflight(*parts_.hal)) {
        if (*preflight == 1) {
            permissionDenied_ = true;
            return;
        }
        if (*preflight != 0) {
            requestPermission();
            return;
        }
    }

    // The tap is named after the app, or after its pid when no name is known.
    const QString name = names_.value(pid, QString::number(pid));
    ProcessTap::Result created = ProcessTap::create(*parts_.hal, *objects, device, gain, name);
    if (auto* tap = std::get_if<std::unique_ptr<ProcessTap>>(&created)) {
        taps_[pid] = std::move(*tap);
        permissionDenied_ = false;
        return;
    }
    // On failure the denied flag follows a fresh preflight, and the error is logged with the pid.
    permissionDenied_ = AudioCapturePermission::preflight(*parts_.hal) == 1;
    parts_.log(QStringLiteral("Orvalis: process tap for pid %1 failed: %2")
                   .arg(pid)
                   .arg(std::get<ProcessTapError>(created).text()));
}

void AudioEngine::requestPermission()
{
    // Only one request runs at a time; the flag is cleared when the answer is handled on the
    // queue.
    if (permissionRequestInFlight_) return;
    permissionRequestInFlight_ = true;
    std::weak_ptr<int> alive = alive_;
    // The answer may come on any thread, so it goes back onto queue_. alive is checked before
    // queueing and again when the task runs, since the engine may be destroyed in between.
    AudioCapturePermission::request(*parts_.hal, [this, alive](bool granted) {
        if (alive.expired()) return;
        queue_.async([this, alive, granted] {
            if (alive.expired()) return;
            permissionRequestInFlight_ = false;
            permissionDenied_ = !granted;
            if (granted) {
                // After a grant every known app is applied again, so taps refused before the
                // answer are made now.
                const QList<qint32> pids = settingKeys_.keys();
                for (const qint32 pid : pids) applyTap(pid, false);
            }
            publish();
        });
    });
}

void AudioEngine::publish()
{
    // Nothing is published until a change callback is set.
    if (onChange_) onChange_(sessions_, permissionDenied_, serviceMissing_);
}

} // namespace orvalis

/*
 * Checks how AudioEngine lists the apps behind audio process objects, using a fake audio layer and
 * a hand-built process table, and when it creates, rebuilds and removes per-app process taps.
 * EngineRig sets up a default device and the engine's own process, then starts the engine with a
 * change callback that stores the latest rows and flags under a mutex. Every setting change runs
 * on the engine's queue through sync, so the call returns only once the step is done. The tests
 * expect no tap at full volume unmuted and a tap for any other setting, with the target gain read
 * straight from the tap's state.
 */
#include "app/Audio/AudioEngine.h"
#include "platform/fake/audio/FakeAudioHal.h"
#include "platform/fake/process/FakeProcessSource.h"
#include "platform/runtime/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

#include <mutex>

namespace orvalis {
namespace {

// The pid the engine is told is its own; its processes, and those it is responsible for, never
// appear as rows.
constexpr qint32 ownPID = 1;

// An engine over the simulated audio layer and a hand-written process table. Every step that
// runs on the engine's queue is waited for, so each test reads a settled state.
struct EngineRig {
    EngineRig()
    {
        // Device 7 is the default at start; 8 is what the device-change test switches to.
        hal->defaultDevice = 7;
        hal->deviceUIDs.insert(7, QStringLiteral("speakers"));
        hal->deviceUIDs.insert(8, QStringLiteral("headphones"));
        processes->add(ownPID, QStringLiteral("orvalis"), QStringLiteral("/usr/bin/orvalis"), std::nullopt);
    }

    void addApp(qint32 pid, const QString& bundleID, const QString& name)
    {
        // Each app gets a process entry, a running-application record whose last field is its pid,
        // and bundle info keyed by its desktop-entry path, which gives the row its name.
        processes->add(pid, name.toLower(), QStringLiteral("/usr/bin/") + name.toLower(), std::nullopt);
        const QString path = QStringLiteral("/usr/share/applications/%1.desktop").arg(bundleID);
        processes->applications.append(RunningApplication{pid, path, bundleID, quint64(pid)});
        processes->bundles.insert(path, BundleInfo{path, bundleID, name});
    }

    void start()
    {
        // Log lines are collected so that a failed tap can be checked by its exact text.
        engine = std::make_unique<AudioEngine>(AudioEngine::Parts{hal, processes, ownPID, [this](const QString& line) {
                                                                      logged.append(line);
                                                                  }});
        engine->setOnChange([this](const QList<AudioAppSession>& rows, bool denied, bool missing) {
            std::lock_guard lock(mutex);
            published = rows;
            publishedDenied = denied;
            publishedMissing = missing;
            ++publications;
        });
        engine->start();
        settle();
    }

    // Waits for an empty step on the engine's queue; used after events fired from the fake layer.
    void settle() { engine->queue().sync([] {}); }
    void onQueue(const std::function<void()>& step) { engine->queue().sync(step); }
    void refresh() { onQueue([this] { engine->refresh(); }); }
    void setVolume(qint32 pid, float volume)
    {
        // update takes a mutator over the app's Setting, so volume and mute change independently.
        onQueue([&] { engine->update(pid, [volume](AudioEngine::Setting& s) { s.volume = volume; }); });
    }
    void setMuted(qint32 pid, bool muted)
    {
        onQueue([&] { engine->update(pid, [muted](AudioEngine::Setting& s) { s.isMuted = muted; }); });
    }
    QList<AudioAppSession> rows()
    {
        std::lock_guard lock(mutex);
        return published;
    }
    const ProcessTap* tap(qint32 pid)
    {
        const auto found = engine->taps().find(pid);
        // Null when the engine holds no tap for the pid.
        return found == engine->taps().end() ? nullptr : found->second.get();
    }
    // The caller must know a tap exists, since tap() returns null otherwise.
    float target(qint32 pid) { return const_cast<ProcessTap*>(tap(pid))->state().loadTarget(); }

    std::shared_ptr<FakeAudioHal> hal = std::make_shared<FakeAudioHal>();
    std::shared_ptr<FakeProcessSource> processes = std::make_shared<FakeProcessSource>();
    std::unique_ptr<AudioEngine> engine;
    QStringList logged;
    std::mutex mutex;
    QList<AudioAppSession> published;
    bool publishedDenied = false;
    bool publishedMissing = false;
    int publications = 0;
};

TEST(AudioEngineTests, GroupsHelperProcessesUnderTheirAppAndListsOwnerlessOnesOnlyWhilePlaying)
{
    EngineRig rig;
    rig.addApp(10, QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    // Helper 11 is a child of the browser and names 10 as responsible, so its object joins the
    // browser.
    rig.processes->add(11, QStringLiteral("browser-gpu"), QStringLiteral("/usr/lib/browser/gpu"), std::nullopt, 10)
        .responsiblePID = 10;
    rig.hal->addProcess(1, 10, std::nullopt, false);
    rig.hal->addProcess(2, 11, std::nullopt, true);                                    // responsible process
    rig.hal->addProcess(3, 12, QStringLiteral("org.example.Browser.renderer"), false); // bundle-id prefix
    // Processes of no app: named by process name, else bundle id, else pid; silent ones skipped.
    rig.processes->add(20, QStringLiteral("mpv"), QStringLiteral("/usr/bin/mpv"), std::nullopt);
    rig.hal->addProcess(4, 20, std::nullopt, true);
    // Pid 21 has a bundle id but no process entry, so it is named by the bundle id; 22 has neither
    // and reads "PID 22"; 23 is silent and left out.
    rig.hal->addProcess(5, 21, QStringLiteral("net.example.Tool"), true);
    rig.hal->addProcess(6, 22, std::nullopt, true);
    rig.hal->addProcess(7, 23, std::nullopt, false);
    // Our own processes, directly or through the app that owns them, never appear.
    rig.hal->addProcess(8, ownPID, std::nullopt, true);
    rig.processes->applications.append(RunningApplication{ownPID, QStringLiteral("/o.desktop"),
                                                          QStringLiteral("com.tolvanero.Orvalis"), 0});
    // This helper is responsible to our own pid and is hidden too; object 10 with pid -1 does not
    // appear either.
    rig.processes->add(30, QStringLiteral("orvalis-helper"), QString(), std::nullopt, ownPID).responsiblePID = ownPID;
    rig.hal->addProcess(9, 30, std::nullopt, true);
    rig.hal->addProcess(10, -1, std::nullopt, true);
    rig.start();

    const QList<AudioAppSession> rows = rig.rows();
    QStringList names;
    for (const AudioAppSession& row : rows) names.append(row.name);
    // Playing first, then by lower-case name in code-point order.
    EXPECT_EQ(names, QStringList({"Browser", "mpv", "net.example.Tool", "PID 22"}));
    // The browser counts as playing because object 2 is, although its own object 1 is silent, and
    // it starts at volume 1.0, unmuted.
    EXPECT_EQ(rows[0], (AudioAppSession{10, "Browser", QStringLiteral("org.example.Browser"), true, 1.0f, false,
                                        QStringLiteral("/usr/share/applications/org.example.Browser.desktop")}));
    EXPECT_EQ(rows[1].bundlePath, std::nullopt);
    EXPECT_EQ(rows[2].bundleID, QStringLiteral("net.example.Tool"));

    // The browser's three objects form one tap once it is adjusted.
    rig.setVolume(10, 0.5f);
    ASSERT_TRUE(rig.tap(10));
    EXPECT_EQ(rig.tap(10)->processObjects(), QSet<AudioObjectID>({1, 2, 3}));
    // One tap for the whole app, not one per object.
    EXPECT_EQ(rig.engine->taps().size(), 1u);
}

TEST(AudioEngineTests, TapsFollowTheSetting)
{
    EngineRig rig;
    rig.addApp(10, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    rig.hal->addProcess(1, 10, std::nullopt, true);
    rig.start();
    // At the default setting no tap is made.
    EXPECT_TRUE(rig.engine->taps().empty());

    rig.setVolume(10, 0.8f);
    ASSERT_TRUE(rig.tap(10));
    EXPECT_EQ(rig.target(10), 0.8f);
    EXPECT_EQ(rig.rows()[0].volume, 0.8f);

    // A change on a matching tap only writes its target.
    rig.hal->calls.clear();
    rig.setVolume(10, 0.3f);
    EXPECT_EQ(rig.target(10), 0.3f);
    // With the calls cleared first, this sees only what the volume change did.
    EXPECT_TRUE(rig.hal->tapCalls().isEmpty());

    // Back at 1.0 unmuted, the tap leaves both the engine and the fake layer; going below 1.0
    // again makes a new one.
    rig.setVolume(10, 1.0f);
    EXPECT_FALSE(rig.tap(10));
    EXPECT_TRUE(rig.hal->taps.empty());
    rig.setVolume(10, 0.8f);
    EXPECT_TRUE(rig.tap(10));

    // Mute at 1.5 plays at gain 0; unmuting returns to 1.5.
    rig.setVolume(10, 1.5f);
    rig.setMuted(10, true);
    EXPECT_EQ(rig.target(10), 0.0f);
    EXPECT_TRUE(rig.rows()[0].isMuted);
    rig.setMuted(10, false);
    EXPECT_EQ(rig.target(10), 1.5f);

    // 1.0 but muted still needs a tap.
    rig.setVolume(10, 1.0f);
    rig.setMuted(10, true);
    EXPECT_EQ(rig.target(10), 0.0f);

    // A change for a pid the last refresh did not see is dropped.
    const int before = rig.publications;
    rig.setVolume(99, 0.2f);
    EXPECT_EQ(rig.publications, before);
}

TEST(AudioEngineTests, RebuildsTapsWhenTheDeviceOrTheAppsProcessesChange)
{
    EngineRig rig;
    rig.addApp(10, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    rig.addApp(20, QStringLiteral("org.example.Radio"), QStringLiteral("Radio"));
    rig.hal->addProcess(1, 10, std::nullopt, true);
    rig.hal->addProcess(2, 20, std::nullopt, true);
    rig.start();
    rig.setVolume(10, 0.5f);
    rig.setMuted(20, true);
    const ProcessTap* player = rig.tap(10);
    ASSERT_TRUE(player && rig.tap(20));

    // Changing the default device rebuilds both taps on device 8; the fake still holds two, and
    // Radio's mute survives as target 0.
    rig.hal->defaultDevice = 8;
    rig.hal->fire(AudioPropertyChange::defaultOutputDevice);
    rig.settle();
    ASSERT_TRUE(rig.tap(10) && rig.tap(20));
    EXPECT_EQ(rig.tap(10)->outputDevice(), 8u);
    EXPECT_EQ(rig.tap(20)->outputDevice(), 8u);
    EXPECT_EQ(rig.hal->taps.size(), 2u);
    EXPECT_EQ(rig.target(20), 0.0f);

    // A second process of a tapped app: one tap covers both.
    rig.hal->addProcess(3, 10, std::nullopt, false);
    rig.hal->fire(AudioPropertyChange::processObjectList);
    rig.settle();
    ASSERT_TRUE(rig.tap(10));
    EXPECT_EQ(rig.tap(10)->processObjects(), QSet<AudioObjectID>({1, 3}));
    EXPECT_EQ(rig.hal->taps.size(), 2u);

    // An app that goes loses its tap.
    rig.hal->removeProcess(2);
    // Radio's only object is gone, so the refresh drops its tap and one fake tap.
    rig.refresh();
    EXPECT_FALSE(rig.tap(20));
    EXPECT_EQ(rig.hal->taps.size(), 1u);

    // Quitting removes every tap before it returns.
    rig.engine->removeAllTaps();
    EXPECT_TRUE(rig.hal->taps.empty());
    // The aggregate devices made for the taps go as well.
    EXPECT_TRUE(rig.hal->aggregates.empty());
}

TEST(AudioEngineTests, InstancesOfOneAppShareTheirSetting)
{
    EngineRig rig;
    rig.addApp(10, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    rig.addApp(11, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    rig.hal->addProcess(1, 10, std::nullopt, true);
    rig.hal->addProcess(2, 11, std::nullopt, true);
    rig.start();
    // Only pid 10 is set; after a refresh, pid 11, the same app, has a tap at the same 0.4.
    rig.setVolume(10, 0.4f);
    rig.refresh();
    ASSERT_TRUE(rig.tap(10) && rig.tap(11));
    EXPECT_EQ(rig.target(11), 0.4f);
    for (const AudioAppSession& row : rig.rows()) EXPECT_EQ(row.volume, 0.4f) << row.pid;

    // Restarted under a new pid, the app finds its setting again.
    rig.hal->removeProcess(2);
    // Instance 11 quits and a new one starts at 12; the setting follows the app, not the pid.
    rig.processes->applications.removeLast();
    rig.addApp(12, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    rig.hal->addProcess(3, 12, std::nullopt, true);
    rig.refresh();
    ASSERT_TRUE(rig.tap(12));
    EXPECT_EQ(rig.target(12), 0.4f);
}

TEST(AudioEngineTests, SaysWhileNoSoundServiceAnswersAndListsAppsOnceOneDoes)
{
    EngineRig rig;
    rig.addApp(10, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    // While the layer is unavailable, the engine publishes the missing flag and no rows, although
    // Player is running.
    rig.hal->available = false;
    rig.start();
    EXPECT_TRUE(rig.publishedMissing);
    EXPECT_TRUE(rig.rows().isEmpty());

    rig.hal->available = true;
    rig.hal->addProcess(1, 10, std::nullopt, true);
    // Once the layer answers, a refresh lists the app and clears the flag.
    rig.refresh();
    EXPECT_FALSE(rig.publishedMissing);
    EXPECT_EQ(rig.rows().size(), 1);
}

TEST(AudioEngineTests, AFailedTapLeavesTheAppUntappedAndLogsOneLine)
{
    EngineRig rig;
    rig.addApp(10, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    rig.hal->addProcess(1, 10, std::nullopt, true);
    // createAggregate fails with -50; the log line names the pid and the failing step with its
    // code.
    rig.hal->failures.insert(QStringLiteral("createAggregate"), -50);
    rig.start();
    rig.setVolume(10, 0.5f);
    EXPECT_FALSE(rig.tap(10));
    EXPECT_TRUE(rig.hal->taps.empty());
    EXPECT_EQ(rig.logged, QStringList({"Orvalis: process tap for pid 10 failed: createAggregate(-50)"}));
    // A failed tap is not reported as denied permission.
    EXPECT_FALSE(rig.publishedDenied);

    // The next refresh tries again.
    rig.hal->failures.clear();
    rig.refresh();
    EXPECT_TRUE(rig.tap(10));
}

TEST(AudioEngineTests, Permission)
{
    EngineRig rig;
    rig.addApp(10, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    rig.addApp(20, QStringLiteral("org.example.Radio"), QStringLiteral("Radio"));
    rig.hal->addProcess(1, 10, std::nullopt, true);
    rig.hal->addProcess(2, 20, std::nullopt, true);
    // preflight as these steps use it: 1 denied, 0 allowed, 2 undetermined.
    rig.hal->preflight = 1;
    rig.start();

    // Denied: rows are listed, no tap, the flag is set.
    rig.setVolume(10, 0.5f);
    EXPECT_FALSE(rig.tap(10));
    EXPECT_TRUE(rig.publishedDenied);
    EXPECT_EQ(rig.rows().size(), 2);

    // Allowed in the system settings: the next refresh creates the tap and clears the flag.
    rig.hal->preflight = 0;
    rig.refresh();
    EXPECT_TRUE(rig.tap(10));
    EXPECT_FALSE(rig.publishedDenied);

    // Undetermined: one request however many taps wait for it; the answer applies them all.
    rig.engine->removeAllTaps();
    rig.hal->preflight = 2;
    // With canRequest set, the engine may ask; the fake stores each request in pendingRequests
    // without answering it.
    rig.hal->canRequest = true;
    rig.setVolume(10, 0.6f);
    rig.setVolume(20, 0.7f);
    // Two apps wait on a single request.
    EXPECT_EQ(rig.hal->pendingRequests.size(), 1u);
    EXPECT_TRUE(rig.engine->taps().empty());
    // Set to allowed before the answer runs, so a re-check at that point sees permission.
    rig.hal->preflight = 0;
    rig.hal->pendingRequests.front()(true);
    rig.settle();
    EXPECT_TRUE(rig.tap(10) && rig.tap(20));
    EXPECT_FALSE(rig.publishedDenied);
}

TEST(AudioEngineTests, ATerminatingSignalQuitsTheAppAndEveryTapGoesBeforeItEnds)
{
    EngineRig rig;
    rig.addApp(10, QStringLiteral("org.example.Player"), QStringLiteral("Player"));
    rig.hal->addProcess(1, 10, std::nullopt, true);
    rig.start();
    rig.setMuted(10, true);
    ASSERT_EQ(rig.hal->taps.size(), 1u);

    // After this call, the test expects SIGTERM to end exec() with code 0.
    quitOnTerminationSignals();
    std::raise(SIGTERM);
    // Only a lost signal would need this: the loop ends on the signal itself.
    QTimer guard;
    guard.setSingleShot(true);
    // The guard exits with 1, so a timeout is told apart from the signal-driven quit, which must
    // return 0.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // Taps and aggregates are gone by the time exec returns, with no removeAllTaps call in this
    // test.
    EXPECT_TRUE(rig.hal->taps.empty());
    EXPECT_TRUE(rig.hal->aggregates.empty());
}

} // namespace
} // namespace orvalis

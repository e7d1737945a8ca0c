/*
 * Tests AppVolumeController over an AudioEngine built on a fake audio HAL and a fake process
 * source. The controller makes its engine through the rig's factory only when started, and that
 * factory counts the engines made. settle() drains the engine's queue and then the main executor,
 * so results the engine posts back are applied before checks. The tests cover one engine however
 * often start() is called, visible volumes that change before the engine sees them, clamping with
 * non-finite values ignored, and refreshes that collapse into one.
 */
#include "app/Audio/AudioEngine.h"
#include "app/Model/AppVolumeController.h"
#include "platform/fake/ManualExecutor.h"
#include "platform/fake/audio/FakeAudioHal.h"
#include "platform/fake/process/FakeProcessSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvalis {
namespace {

// One fake process, pid 10 named player, is made audible through a HAL process whose second
// argument is that same pid 10. Device 7 is the default.
struct ControllerRig {
    ControllerRig()
    {
        hal->defaultDevice = 7;
        hal->deviceUIDs.insert(7, QStringLiteral("speakers"));
        processes->add(10, QStringLiteral("player"), QStringLiteral("/usr/bin/player"), std::nullopt);
        hal->addProcess(1, 10, std::nullopt, true);
    }

    // Lets the engine's queue and then the main thread run what they were given.
    void settle()
    {
        // Syncing an empty job waits until everything queued on the engine before it has run. Only
        // then is main drained, because the engine's results reach the controller through it.
        engine->queue().sync([] {});
        main.runPending();
    }

    std::optional<AudioEngine::Setting> setting(qint32 pid)
    {
        // The setting is read on the engine's queue, where the engine handles it.
        return engine->queue().syncResult([&] { return engine->setting(pid); });
    }

    std::shared_ptr<FakeAudioHal> hal = std::make_shared<FakeAudioHal>();
    std::shared_ptr<FakeProcessSource> processes = std::make_shared<FakeProcessSource>();
    ManualExecutor main;
    // This points to the engine made by the factory. It stays null until start(), and the
    // controller keeps the engine the factory returns.
    AudioEngine* engine = nullptr;
    int enginesMade = 0;
    // The factory captures this and uses hal, processes and main. They are declared above
    // controller, so they are built before it.
    AppVolumeController controller{[this] {
                                       ++enginesMade;
                                       auto made = std::make_unique<AudioEngine>(
                                           AudioEngine::Parts{hal, processes, 1, [](const QString&) {}});
                                       engine = made.get();
                                       return made;
                                   },
                                   main};
};

TEST(AppVolumeControllerTests, StartsTheEngineOnceWhenAsked)
{
    ControllerRig rig;
    EXPECT_EQ(rig.enginesMade, 0);
    EXPECT_FALSE(rig.controller.isStarted());
    // Before start() there is no engine, so refresh() leaves nothing pending.
    rig.controller.refresh(); // nothing to refresh yet
    EXPECT_FALSE(rig.controller.refreshPending());

    rig.controller.start();
    // The second start() makes no second engine. The first leaves a refresh pending until settle()
    // runs it.
    rig.controller.start();
    EXPECT_EQ(rig.enginesMade, 1);
    EXPECT_TRUE(rig.controller.refreshPending());
    rig.settle();
    EXPECT_FALSE(rig.controller.refreshPending());
    ASSERT_EQ(rig.controller.sessions().size(), 1);
    EXPECT_EQ(rig.controller.sessions()[0].name, QStringLiteral("player"));
}

TEST(AppVolumeControllerTests, VolumesAreClampedAndNonFiniteOnesIgnored)
{
    ControllerRig rig;
    rig.controller.start();
    rig.settle();

    struct Case {
        float given;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Order matters. After 2.0 is clamped to 1.5, the NaN and both infinities are ignored, so the
    // row and the engine keep 1.5. 0.0 then sets 0. -1 clamps to 0.
    const Case cases[] = {{0.29f, 0.29f}, {-1.0f, 0.0f}, {2.0f, 1.5f}, {nan, 1.5f}, {infinity, 1.5f},
                          {-infinity, 1.5f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        // The volume is set for pid 10, the one session the rig provides.
        rig.controller.setVolume(c.given, 10);
        // The visible row changes at once, before the engine has seen the change.
        EXPECT_EQ(rig.controller.sessions()[0].volume, c.expected) << c.given;
        rig.settle();
        const auto setting = rig.setting(10);
        ASSERT_TRUE(setting);
        EXPECT_EQ(setting->volume, c.expected) << c.given;
        EXPECT_FALSE(std::isnan(rig.controller.sessions()[0].volume));
    }

    // Muting shows at once in the row and reaches the engine after settle(), like a volume change.
    rig.controller.setMuted(true, 10);
    EXPECT_TRUE(rig.controller.sessions()[0].isMuted);
    rig.settle();
    EXPECT_TRUE(rig.setting(10)->isMuted);
    EXPECT_TRUE(rig.controller.sessions()[0].isMuted);
}

TEST(AppVolumeControllerTests, AtMostOneRefreshWaits)
{
    ControllerRig rig;
    rig.controller.start();
    rig.settle();
    int changes = 0;
    QObject::connect(&rig.controller, &AppVolumeController::sessionsChanged, [&] { ++changes; });

    rig.processes->add(20, QStringLiteral("radio"), QStringLiteral("/usr/bin/radio"), std::nullopt);
    rig.hal->addProcess(2, 20, std::nullopt, true);
    rig.controller.refresh();
    EXPECT_TRUE(rig.controller.refreshPending());
    // The second refresh is folded into the one already waiting. settle() then brings a single
    // sessionsChanged and the radio session added above.
    rig.controller.refresh(); // coalesced into the one already waiting
    rig.settle();
    EXPECT_FALSE(rig.controller.refreshPending());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rig.controller.sessions().size(), 2);
}

} // namespace
} // namespace orvalis

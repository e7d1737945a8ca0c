/*
 * Checks the per-app volume page: two helpers for the percent text and mute symbol, then a
 * SoundView over an AppVolumeController. The controller builds its AudioEngine through a factory
 * over FakeAudioHal and FakeProcessSource. Engine work runs on the engine's own queue and its
 * results come back through a ManualExecutor, so PageRig::settle drains both before a test checks
 * the view.
 */
#include "app/Audio/AudioEngine.h"
#include "app/Model/AppVolumeController.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Sound/SoundRow.h"
#include "app/UI/Sound/SoundView.h"
#include "platform/fake/ManualExecutor.h"
#include "platform/fake/audio/FakeAudioHal.h"
#include "platform/fake/process/FakeProcessSource.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace orvalis {
namespace {

// The percent is volume × 100 truncated, not rounded: 0.289 gives 28 and 0.005 gives 0. Volumes
// above 1 are allowed, so 1.5 gives 150.
TEST(SoundRowTests, PercentIsTheFloatProductTruncated)
{
    const std::pair<float, int> cases[] = {{0.29f, 29}, {0.289f, 28}, {1.5f, 150}, {1.0f, 100}, {0.0f, 0}, {0.005f, 0}};
    for (const auto& [volume, percent] : cases) EXPECT_EQ(soundPercent(volume), percent) << volume;
}

// The crossed speaker shows for a volume of exactly 0 or for any muted session, even one at 1.2.
TEST(SoundRowTests, CrossedSpeakerWhenMutedOrSilent)
{
    AudioAppSession session;
    session.volume = 0.5f;
    EXPECT_EQ(muteSymbol(session), QStringLiteral("speaker.wave.2.fill"));
    session.volume = 0.0f;
    EXPECT_EQ(muteSymbol(session), QStringLiteral("speaker.slash.fill"));
    session.volume = 1.2f;
    session.isMuted = true;
    EXPECT_EQ(muteSymbol(session), QStringLiteral("speaker.slash.fill"));
}

// A page over the simulated audio layer; the apps it gets are processes of no app, so they show
// while they play.
struct PageRig {
    // Every rig has default output device 7 with the UID "speakers".
    PageRig()
    {
        hal->defaultDevice = 7;
        hal->deviceUIDs.insert(7, QStringLiteral("speakers"));
    }

    // Registers the process under /usr/bin and a HAL process object whose ID equals its pid,
    // flagged as playing or not.
    void addApp(qint32 pid, const QString& name, bool playing)
    {
        processes->add(pid, name, QStringLiteral("/usr/bin/") + name, std::nullopt);
        hal->addProcess(AudioObjectID(pid), pid, std::nullopt, playing);
    }

    // Returns at once if the controller has not built an engine yet. The empty sync job waits
    // until everything already queued on the engine has run, and only then does runPending deliver
    // what that work posted to the main executor. Reversing the two steps would miss results from
    // work still queued.
    void settle()
    {
        if (!engine) return;
        engine->queue().sync([] {});
        main.runPending();
    }

    std::shared_ptr<FakeAudioHal> hal = std::make_shared<FakeAudioHal>();
    std::shared_ptr<FakeProcessSource> processes = std::make_shared<FakeProcessSource>();
    ManualExecutor main;
    AudioEngine* engine = nullptr;
    // The factory hands ownership of the engine to the controller through the unique_ptr and keeps
    // only a non-owning pointer for settle and the tests.
    AppVolumeController controller{[this] {
                                       auto made = std::make_unique<AudioEngine>(
                                           AudioEngine::Parts{hal, processes, 1, [](const QString&) {}});
                                       engine = made.get();
                                       return made;
                                   },
                                   main};
};

// Building the view is enough to start the controller, before any engine work is settled.
TEST(SoundViewTests, BuildingThePageStartsTheEngineAndShowsTheEmptyText)
{
    PageRig rig;
    SoundView view(rig.controller);
    EXPECT_TRUE(rig.controller.isStarted());
    rig.settle();
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_FALSE(view.emptyText()->isHidden());
    EXPECT_EQ(view.emptyText()->text(), QStringLiteral("No app is using audio right now."));
    EXPECT_TRUE(view.banner()->isHidden());
}

// With the HAL unavailable, the controller reports the service missing and the empty text says so.
// Once the HAL is available again, a refresh finds it, and removing the last app brings back the
// ordinary empty text.
TEST(SoundViewTests, TheEmptyTextSaysWhenNoSoundServerAnswersUntilOneDoes)
{
    PageRig rig;
    rig.hal->available = false;
    SoundView view(rig.controller);
    rig.settle();
    EXPECT_TRUE(rig.controller.serviceMissing());
    EXPECT_FALSE(view.emptyText()->isHidden());
    EXPECT_TRUE(view.emptyText()->text().startsWith(QStringLiteral("No sound server is running")));

    // The next refresh finds the server that started meanwhile.
    rig.hal->available = true;
    rig.addApp(10, QStringLiteral("player"), true);
    rig.controller.refresh();
    rig.settle();
    EXPECT_FALSE(rig.controller.serviceMissing());
    EXPECT_EQ(view.rows().size(), 1);
    rig.hal->removeProcess(10);
    rig.controller.refresh();
    rig.settle();
    EXPECT_EQ(view.emptyText()->text(), QStringLiteral("No app is using audio right now."));
}

TEST(SoundViewTests, RowsFollowTheControllerAndTheSliderSetsTheVolume)
{
    PageRig rig;
    rig.addApp(10, QStringLiteral("player"), true);
    rig.addApp(20, QStringLiteral("radio"), true);
    SoundView view(rig.controller);
    rig.settle();
    ASSERT_EQ(view.rows().size(), 2);
    EXPECT_TRUE(view.emptyText()->isHidden());
    SoundRow* player = view.rows()[0];
    EXPECT_EQ(player->pid(), 10);
    EXPECT_EQ(player->percentLabel()->text(), QStringLiteral("100%"));

    // Slider positions are thousandths of the volume: 289 gives 0.289, whose label truncates to
    // 28%. The engine's stored setting is read on its own queue through syncResult.
    player->slider()->setValue(289);
    EXPECT_EQ(rig.controller.sessions()[0].volume, 289.0f / 1000.0f);
    EXPECT_EQ(player->percentLabel()->text(), QStringLiteral("28%"));
    rig.settle();
    const auto setting = rig.engine->queue().syncResult([&] { return rig.engine->setting(10); });
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->volume, 0.289f);
    // Positions below 0 and above 1500 are expected to leave a volume that is a number between 0
    // and 1.5.
    for (const int position : {-5, 0, 1500, 2000}) {
        player->slider()->setValue(position);
        const float volume = rig.controller.sessions()[0].volume;
        EXPECT_FALSE(std::isnan(volume));
        EXPECT_GE(volume, 0.0f);
        EXPECT_LE(volume, 1.5f);
    }

    // Muting dims the row and crosses the speaker out.
    player->muteButton()->click();
    rig.settle();
    EXPECT_TRUE(rig.controller.sessions()[0].isMuted);
    EXPECT_EQ(player->muteButton()->property("shownSymbol").toString(), QStringLiteral("speaker.slash.fill"));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(player->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->opacity(), 0.5);
}

TEST(SoundViewTests, TheBannerShowsWhileAccessIsDenied)
{
    PageRig rig;
    rig.addApp(10, QStringLiteral("player"), true);
    // A nonzero preflight value on the fake HAL makes the banner show after a volume change; the
    // app's row stays listed. Setting it back to 0 and refreshing hides the banner.
    rig.hal->preflight = 1;
    SoundView view(rig.controller);
    rig.settle();
    rig.controller.setVolume(0.5f, 10);
    rig.settle();
    EXPECT_FALSE(view.banner()->isHidden());
    EXPECT_EQ(view.rows().size(), 1);

    rig.hal->preflight = 0;
    rig.controller.refresh();
    rig.settle();
    EXPECT_TRUE(view.banner()->isHidden());
}

// The two-second timer runs only while the view is shown, and showing the view also leaves a
// refresh pending. The final settle runs that refresh's work before the rig goes out of scope.
TEST(SoundViewTests, RefreshesOnShowAndEveryTwoSecondsWhileShown)
{
    PageRig rig;
    SoundView view(rig.controller);
    rig.settle();
    EXPECT_EQ(view.refreshTimer().interval(), 2000);
    EXPECT_FALSE(view.refreshTimer().isActive());
    view.show();
    EXPECT_TRUE(view.refreshTimer().isActive());
    EXPECT_TRUE(rig.controller.refreshPending());
    view.hide();
    EXPECT_FALSE(view.refreshTimer().isActive());
    rig.settle();
}

} // namespace
} // namespace orvalis

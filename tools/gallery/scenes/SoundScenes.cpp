// Scenes of the Sound page, over the simulated audio layer.
#include "app/Audio/AudioEngine.h"
#include "app/Model/AppVolumeController.h"
#include "app/UI/Sound/SoundView.h"
#include "platform/fake/ManualExecutor.h"
#include "platform/fake/audio/FakeAudioHal.h"
#include "platform/fake/process/FakeProcessSource.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QVBoxLayout>

namespace orvalis::gallery {
namespace {

// One simulated app: whether it is playing, plus the volume and mute state applied after the first
// settle.
struct App {
    const char* name;
    bool playing;
    float volume;
    bool muted;
};

// Holds the simulated machine and the controller for as long as the page is shown.
class SoundPage : public QWidget {
public:
    explicit SoundPage(const QList<App>& apps)
    {
        // A single output device, id 7, which is made the default.
        hal_->defaultDevice = 7;
        hal_->deviceUIDs.insert(7, QStringLiteral("speakers"));
        // Pids start at 100. The second loop restarts at 100 in the same order, so each app's
        // volume lands on the pid it was registered under.
        qint32 pid = 100;
        for (const App& app : apps) {
            // Each an app launched from its desktop entry, so a silent one is listed too.
            const QString name = QString::fromUtf8(app.name);
            const QString path = QStringLiteral("/usr/share/applications/org.example.%1.desktop").arg(pid);
            processes_->add(pid, name.toLower(), QStringLiteral("/usr/bin/app"), std::nullopt);
            processes_->applications.append(RunningApplication{pid, path, QStringLiteral("org.example.%1").arg(pid), 0});
            processes_->bundles.insert(path, BundleInfo{path, QStringLiteral("org.example.%1").arg(pid), name});
            // The audio object id equals the pid, so the HAL and the process source describe the
            // same app.
            hal_->addProcess(AudioObjectID(pid), pid, std::nullopt, app.playing);
            ++pid;
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SoundView(controller_));
        // Settles before the volume calls and again after them, so the view shows their results.
        settle();
        pid = 100;
        for (const App& app : apps) {
            // A volume of exactly 1.0 is skipped, so "Web Browser" gets only the mute call.
            if (app.volume != 1.0f) controller_.setVolume(app.volume, pid);
            if (app.muted) controller_.setMuted(true, pid);
            ++pid;
        }
        settle();
    }

    ~SoundPage() override
    {
        // The page goes before the controller it shows.
        qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    }

private:
    void settle()
    {
        // Syncing on an empty task waits for everything already queued on the engine. Only then
        // does runPending deliver the main-thread tasks the engine posted, so this order matters.
        engine_->queue().sync([] {});
        main_.runPending();
    }

    // hal_, processes_ and main_ are declared before controller_, so they are built before its
    // factory can use them. They are destroyed after it.
    std::shared_ptr<FakeAudioHal> hal_ = std::make_shared<FakeAudioHal>();
    std::shared_ptr<FakeProcessSource> processes_ = std::make_shared<FakeProcessSource>();
    ManualExecutor main_;
    AudioEngine* engine_ = nullptr;
    AppVolumeController controller_{[this] {
                                        auto made = std::make_unique<AudioEngine>(
                                            AudioEngine::Parts{hal_, processes_, 1, [](const QString&) {}});
                                        // engine_ stays null until the controller runs this
                                        // factory; settle dereferences it.
                                        engine_ = made.get();
                                        return made;
                                    },
                                    main_};
};

const Registration sound{{
    {QStringLiteral("sound-no-apps"), {720, 320}, [] { return std::make_unique<SoundPage>(QList<App>{}); }},
    {QStringLiteral("sound-three-apps"), {720, 420},
     [] {
         // Podcasts is not playing but is still listed, and its volume of 1.35 is above 1.
         return std::make_unique<SoundPage>(QList<App>{
             {"Music Player", true, 0.8f, false}, {"Web Browser", true, 1.0f, true}, {"Podcasts", false, 1.35f, false}});
     }},
}};

} // namespace
} // namespace orvalis::gallery

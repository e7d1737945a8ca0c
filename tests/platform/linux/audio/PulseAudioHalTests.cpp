#include "app/Audio/AudioEngine.h"
#include "platform/linux/audio/AppLevelMemory.h"
#include "platform/linux/audio/PulseAudioHal.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "tests/platform/linux/audio/SoundServer.h"

#include <gtest/gtest.h>

#include <pulse/volume.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <condition_variable>
#include <iostream>
#include <mutex>

#include <unistd.h>

namespace orvalis {
namespace {

using Kind = test::SoundServer::Kind;

constexpr int eventWait = 60000;

// Polls until `done` holds or a generous deadline passes; the last answer.
bool eventually(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(eventWait);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

double linear(const PulseStream& stream)
{
    return pa_sw_volume_to_linear(pa_cvolume_max(&stream.volume));
}

// A second client that reads the streams the way any mixer would, and sets them as a user would.
class StreamWatcher {
public:
    explicit StreamWatcher(const QString& server) : connection_(server) {}

    std::optional<PulseStream> streamOf(qint64 pid)
    {
        for (const PulseStream& stream : connection_.streams().value_or(std::vector<PulseStream>{}))
            if (stream.pid == pid) return stream;
        return std::nullopt;
    }

    // Waits until the stream of `pid` satisfies `wanted`; the last reading.
    std::optional<PulseStream> waitFor(qint64 pid, const std::function<bool(const PulseStream&)>& wanted)
    {
        std::optional<PulseStream> stream;
        eventually([&] {
            stream = streamOf(pid);
            return stream && wanted(*stream);
        });
        return stream;
    }

    bool set(const PulseStream& stream, double level, bool muted = false)
    {
        pa_cvolume volume = stream.volume;
        pa_cvolume_set(&volume, volume.channels, pa_sw_volume_from_linear(level));
        return connection_.setStream(stream.index, volume, muted);
    }

    PulseConnection& connection() { return connection_; }

private:
    PulseConnection connection_;
};

// The engine as the app runs it, over the test's server, its rows and flags as published.
class EngineRun {
public:
    EngineRun(const QString& server, const QString& runtime)
        : hal_(std::make_shared<PulseAudioHal>(server, runtime)),
          engine(AudioEngine::Parts{hal_, std::make_shared<LinuxProcessSource>(), qint32(::getpid()), {}})
    {
        engine.setOnChange([this](const QList<AudioAppSession>& sessions, bool, bool missing) {
            std::lock_guard lock(mutex_);
            rows_ = sessions;
            missing_ = missing;
        });
        engine.start();
    }

    // Refreshes (as the Sound page does every 2 s) until `wanted` holds for the rows.
    bool waitFor(const std::function<bool(const QList<AudioAppSession>&, bool missing)>& wanted)
    {
        return eventually([&] {
            engine.queue().sync([this] { engine.refresh(); });
            std::lock_guard lock(mutex_);
            return wanted(rows_, missing_);
        });
    }
    bool waitListed(qint32 pid)
    {
        return waitFor([pid](const QList<AudioAppSession>& rows, bool) {
            return std::any_of(rows.cbegin(), rows.cend(),
                               [pid](const AudioAppSession& row) { return row.pid == pid; });
        });
    }
    void set(qint32 pid, const std::function<void(AudioEngine::Setting&)>& change)
    {
        engine.queue().sync([&] { engine.update(pid, change); });
    }
    QList<AudioAppSession> rows()
    {
        std::lock_guard lock(mutex_);
        return rows_;
    }

private:
    std::shared_ptr<PulseAudioHal> hal_;
    std::mutex mutex_;
    QList<AudioAppSession> rows_;
    bool missing_ = false;

public:
    AudioEngine engine;
};

class PulseAudioHalTests : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        watcher = std::make_unique<StreamWatcher>(server.address());
        player = play();
        ASSERT_TRUE(player) << "the test stream did not appear";
        original = *watcher->streamOf(player->processId());
    }

    // A new player whose stream runs.
    std::unique_ptr<QProcess> play(const QString& name = QStringLiteral("orvalis-test-player"))
    {
        auto started = server.play(name);
        if (!watcher->waitFor(started->processId(), [](const PulseStream& s) { return !s.corked; }))
            return nullptr;
        return started;
    }

    // The stream of `of` once `runtime`'s file lists it as set (which it does once a ramp is
    // done) and the stream holds what the file says we set.
    std::optional<PulseStream> settled(QProcess& of, const std::function<bool(const ChangedStream&)>& wanted)
    {
        const StreamRestoreFile file(runtime);
        std::optional<PulseStream> stream;
        const bool listed = eventually([&] {
            stream = watcher->streamOf(of.processId());
            const auto entries = file.read();
            return stream && std::any_of(entries.begin(), entries.end(), [&](const ChangedStream& entry) {
                       return entry.pid == of.processId() && wanted(entry) &&
                              holds(levelOf(*stream), *entry.written);
                   });
        });
        return listed ? stream : std::nullopt;
    }

    // With ORVALIS_TEST_PACTL set, what pactl reads of the streams at that point of a case.
    void reading(const char* label)
    {
        if (qEnvironmentVariableIsEmpty("ORVALIS_TEST_PACTL")) return;
        QProcess pactl;
        pactl.start(QStringLiteral("/usr/bin/pactl"),
                    {QStringLiteral("--server=") + server.address(), QStringLiteral("list"),
                     QStringLiteral("sink-inputs")});
        pactl.waitForFinished(30000);
        std::cout << "== " << (server.kind() == Kind::pipeWire ? "PipeWire" : "PulseAudio") << ": " << label
                  << '\n';
        for (const QByteArray& line : pactl.readAllStandardOutput().split('\n'))
            if (line.contains("Sink Input #") || line.contains("Mute:") || line.contains("\tVolume:") ||
                line.contains("application.name") || line.contains("application.process.id"))
                std::cout << line.trimmed().constData() << '\n';
    }

    void TearDown() override
    {
        for (auto& running : players) {
            if (!running) continue;
            running->kill();
            running->waitForFinished(30000);
        }
        if (!player) return;
        player->kill();
        player->waitForFinished(30000);
    }

    test::SoundServer server{GetParam()};
    std::unique_ptr<StreamWatcher> watcher;
    std::unique_ptr<QProcess> player;
    std::vector<std::unique_ptr<QProcess>> players;
    PulseStream original;
    const QString runtime = server.folder() + QStringLiteral("/client-run");
};

TEST_P(PulseAudioHalTests, TheEngineSetsAPlayingStreamsVolumeAndMuteAndGivesThemBack)
{
    const qint32 pid = qint32(player->processId());
    EngineRun run(server.address(), runtime);
    ASSERT_TRUE(run.waitListed(pid)) << "the playing stream was not listed";
    for (const AudioAppSession& row : run.rows()) {
        if (row.pid != pid) continue;
        EXPECT_TRUE(row.isPlaying);
        EXPECT_EQ(row.name, QStringLiteral("pacat"));
    }

    run.set(pid, [](AudioEngine::Setting& s) { s.volume = 0.5f; });
    auto stream = settled(*player, [](const ChangedStream&) { return true; });
    ASSERT_TRUE(stream);
    EXPECT_NEAR(linear(*stream), 0.5 * linear(original), 0.01);
    EXPECT_FALSE(stream->muted);

    run.set(pid, [](AudioEngine::Setting& s) { s.isMuted = true; });
    stream = watcher->waitFor(pid, [](const PulseStream& s) { return s.muted; });
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->muted);

    run.engine.removeAllTaps();
    stream = watcher->streamOf(pid);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(pa_cvolume_equal(&stream->volume, &original.volume));
    EXPECT_EQ(stream->muted, original.muted);
    EXPECT_FALSE(QFile::exists(StreamRestoreFile(runtime).path()));
}

// The server remembers the app's last volume and hands it to the app's next stream: a second
// process, and the same app after a server restart, play at the slider times their own level,
// and after a quit the app's next stream starts at its own level again.
TEST_P(PulseAudioHalTests, AStreamHandedOurValueKeepsTheAppsOwnLevel)
{
    auto owned = std::make_unique<EngineRun>(server.address(), runtime);
    EngineRun& run = *owned;
    ASSERT_TRUE(run.waitListed(qint32(player->processId())));
    run.set(qint32(player->processId()), [](AudioEngine::Setting& s) { s.volume = 0.3f; });
    auto stream = settled(*player, [](const ChangedStream&) { return true; });
    ASSERT_TRUE(stream);
    EXPECT_NEAR(linear(*stream), 0.3 * linear(original), 0.01);
    reading("Orvalis at 30 %");

    players.push_back(play());
    ASSERT_TRUE(players.back());
    ASSERT_TRUE(run.waitListed(qint32(players.back()->processId())));
    stream = settled(*players.back(), [](const ChangedStream&) { return true; });
    ASSERT_TRUE(stream);
    EXPECT_NEAR(linear(*stream), 0.3 * linear(original), 0.01) << "a second process";
    reading("a second process of the app, Orvalis at 30 %");

    // A server restart: the app's stream comes back with the value we set, remembered.
    ASSERT_TRUE(server.waitUntilRemembered(QStringLiteral("orvalis-test-player"), 0.3 * linear(original)));
    server.stop();
    player->waitForFinished(30000);
    players.back()->waitForFinished(30000);
    EXPECT_TRUE(run.waitFor([](const QList<AudioAppSession>&, bool missing) { return missing; }));
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    players.push_back(play());
    ASSERT_TRUE(players.back());
    reading("server restarted, before Orvalis reconnects");
    const qint32 pid = qint32(players.back()->processId());
    EXPECT_TRUE(run.waitFor([pid](const QList<AudioAppSession>& rows, bool missing) {
        return !missing &&
               std::any_of(rows.cbegin(), rows.cend(), [pid](const auto& row) { return row.pid == pid; });
    }));
    stream = settled(*players.back(), [](const ChangedStream&) { return true; });
    ASSERT_TRUE(stream);
    EXPECT_NEAR(linear(*stream), 0.3 * linear(original), 0.01) << "after a server restart";
    reading("server restarted, Orvalis at 30 %");

    // The app's stream ends while the server remembers our value for it, then Orvalis quits:
    // what the server remembers is the app's own level again.
    players.back()->kill();
    players.back()->waitForFinished(30000);
    EXPECT_TRUE(run.waitFor([pid](const QList<AudioAppSession>& rows, bool) {
        return std::none_of(rows.cbegin(), rows.cend(), [pid](const auto& row) { return row.pid == pid; });
    }));
    run.engine.removeAllTaps();
    owned.reset();
    // PipeWire's session manager takes the change in a moment after its server acknowledged it.
    ASSERT_TRUE(server.waitUntilRemembered(QStringLiteral("orvalis-test-player"), linear(original)));
    players.push_back(play());
    ASSERT_TRUE(players.back());
    stream = watcher->streamOf(players.back()->processId());
    EXPECT_NEAR(linear(*stream), linear(original), 0.01) << "the app's next stream after the quit";
    reading("the app's stream ended, Orvalis quit, then a new stream of the app");
}

// Someone else's change is the stream's own level from then on; a quit leaves it as it is.
TEST_P(PulseAudioHalTests, ALevelSomeoneElseSetsBecomesTheStreamsOwn)
{
    const qint32 pid = qint32(player->processId());
    EngineRun run(server.address(), runtime);
    ASSERT_TRUE(run.waitListed(pid));
    run.set(pid, [](AudioEngine::Setting& s) { s.volume = 0.5f; });
    ASSERT_TRUE(settled(*player, [](const ChangedStream&) { return true; }));

    // Once the engine took note, the stream is no longer listed as set by us.
    const StreamRestoreFile file(runtime);
    ASSERT_TRUE(watcher->set(*watcher->streamOf(pid), 0.8));
    EXPECT_TRUE(eventually([&] { return file.read().empty(); }));
    EXPECT_NEAR(linear(*watcher->streamOf(pid)), 0.8, 0.01);
    reading("Orvalis at 50 %, the user set 80 %");

    run.set(pid, [](AudioEngine::Setting& s) { s.volume = 0.6f; });
    auto stream = settled(*player, [](const ChangedStream& entry) {
        return pa_sw_volume_to_linear(entry.written->volumes[0]) < 0.7;
    });
    ASSERT_TRUE(stream);
    EXPECT_NEAR(linear(*stream), 0.8 * 0.6, 0.01);
    reading("then Orvalis at 60 %");

    ASSERT_TRUE(watcher->set(*stream, 0.9));
    EXPECT_TRUE(eventually([&] { return file.read().empty(); }));
    run.engine.removeAllTaps();
    EXPECT_NEAR(linear(*watcher->streamOf(pid)), 0.9, 0.01);
    reading("the user set 90 %, then Orvalis quit");
}

// After a crash, a stream of the app that still holds the value we set gets its own level back,
// whether the file lists it or the server handed it that value; others keep theirs.
TEST_P(PulseAudioHalTests, AStartAfterACrashGivesBackOnlyWhatStillHoldsOurValue)
{
    const double written = 0.25;
    struct Case {
        const char* what;
        const char* app;
        bool listed;
        double level;
        double expected; // times the stream's own level, 1
    };
    const Case cases[] = {
        {"listed, holds our value", "orvalis-test-player", true, written, 1.0},
        {"the same app's later stream, handed our value", "orvalis-test-player", false, written, 1.0},
        {"listed, the user set it since", "orvalis-test-player", true, 0.9, 0.9},
        {"another app at that value", "orvalis-test-other", false, written, written},
    };
    std::vector<ChangedStream> entries;
    std::vector<PulseStream> streams;
    for (const Case& c : cases) {
        players.push_back(play(QString::fromLatin1(c.app)));
        ASSERT_TRUE(players.back()) << c.what;
        const PulseStream stream = *watcher->streamOf(players.back()->processId());
        streams.push_back(stream);
        StreamLevel base{false, std::vector<std::uint32_t>(stream.volume.channels, PA_VOLUME_NORM)};
        StreamLevel set{
            false, std::vector<std::uint32_t>(stream.volume.channels, pa_sw_volume_from_linear(written))};
        if (c.listed)
            entries.push_back(ChangedStream{stream.index, *stream.pid, stream.restoreKey, base, set});
    }
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(watcher->set(streams[i], cases[i].level));
    StreamRestoreFile(runtime).write(entries);
    reading("after a crash at 25 %, before the next start");

    PulseAudioHal::restoreAfterCrash(server.address(), runtime);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(linear(*watcher->streamOf(*streams[i].pid)), cases[i].expected, 0.01) << cases[i].what;
    EXPECT_TRUE(StreamRestoreFile(runtime).read().empty());
    reading("after the next start");
}

// A stopped server holds neither a request nor the quit: both give up after about 2 s, and the
// file keeps what could not be given back, for the next start.
TEST_P(PulseAudioHalTests, AQuitGivesUpOnAServerThatDoesNotAnswer)
{
    const qint32 pid = qint32(player->processId());
    std::chrono::steady_clock::time_point started;
    {
        EngineRun run(server.address(), runtime);
        ASSERT_TRUE(run.waitListed(pid));
        run.set(pid, [](AudioEngine::Setting& s) { s.volume = 0.5f; });
        ASSERT_TRUE(settled(*player, [](const ChangedStream&) { return true; }));

        server.freeze(true);
        started = std::chrono::steady_clock::now();
        run.engine.removeAllTaps();
    }
    // The quit and the engine's end together, with room for a loaded machine.
    const auto quit = std::chrono::steady_clock::now() - started;
    RecordProperty("quitMilliseconds", int(std::chrono::duration_cast<std::chrono::milliseconds>(quit).count()));
    EXPECT_LT(quit, AudioEngine::quitTimeout + std::chrono::milliseconds(2500));
    const std::vector<ChangedStream> left = StreamRestoreFile(runtime).read();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].pid, pid);

    server.freeze(false);
    PulseAudioHal::restoreAfterCrash(server.address(), runtime);
    EXPECT_NEAR(linear(*watcher->streamOf(pid)), linear(original), 0.01);
    EXPECT_TRUE(StreamRestoreFile(runtime).read().empty());
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseAudioHalTests, ::testing::Values(Kind::pulseAudio, Kind::pipeWire),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::pipeWire ? "PipeWire" : "PulseAudio";
                         });

} // namespace
} // namespace orvalis

#include "app/Audio/AudioEngine.h"
#include "platform/linux/audio/PulseAudioHal.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "tests/platform/linux/audio/SoundServer.h"

#include <gtest/gtest.h>

#include <pulse/volume.h>

#include <QFile>

#include <condition_variable>
#include <mutex>

#include <unistd.h>

namespace orvalis {
namespace {

constexpr auto eventWait = std::chrono::seconds(60);

// A second client that watches the player's stream the way any mixer would: every stream event
// wakes a waiter, which reads the stream afresh.
class StreamWatcher {
public:
    explicit StreamWatcher(const QString& server) : connection_(server)
    {
        connection_.setEventHandler([this](pa_context*, pa_subscription_event_type_t, std::uint32_t) {
            std::lock_guard lock(mutex_);
            ++events_;
            changed_.notify_all();
        });
    }

    std::optional<PulseStream> streamOf(qint64 pid)
    {
        for (const PulseStream& stream : connection_.streams().value_or(std::vector<PulseStream>{}))
            if (stream.pid == pid) return stream;
        return std::nullopt;
    }

    // Waits, event by event, until the stream of `pid` satisfies `wanted`; the last reading.
    std::optional<PulseStream> waitFor(qint64 pid, const std::function<bool(const PulseStream&)>& wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + eventWait;
        for (;;) {
            int seen = 0;
            {
                std::lock_guard lock(mutex_);
                seen = events_;
            }
            std::optional<PulseStream> stream = streamOf(pid);
            if ((stream && wanted(*stream)) || std::chrono::steady_clock::now() > deadline) return stream;
            std::unique_lock lock(mutex_);
            changed_.wait_until(lock, deadline, [&] { return events_ != seen; });
        }
    }

    PulseConnection& connection() { return connection_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int events_ = 0;
    PulseConnection connection_;
};

double linear(const PulseStream& stream) { return pa_sw_volume_to_linear(pa_cvolume_max(&stream.volume)); }

class PulseAudioHalTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        player = server.play();
        watcher = std::make_unique<StreamWatcher>(server.address());
        const auto stream = watcher->waitFor(player->processId(), [](const PulseStream& s) { return !s.corked; });
        ASSERT_TRUE(stream) << "the test stream did not appear";
        original = *stream;
    }

    void TearDown() override
    {
        if (!player) return;
        player->kill();
        player->waitForFinished(30000);
    }

    test::SoundServer server;
    std::unique_ptr<QProcess> player;
    std::unique_ptr<StreamWatcher> watcher;
    PulseStream original;
};

TEST_F(PulseAudioHalTests, TheEngineSetsAPlayingStreamsVolumeAndMuteAndGivesThemBack)
{
    const qint32 pid = qint32(player->processId());
    const QString runtime = server.folder() + QStringLiteral("/client-run");
    auto hal = std::make_shared<PulseAudioHal>(server.address(), runtime);

    std::mutex mutex;
    std::condition_variable published;
    QList<AudioAppSession> rows;
    AudioEngine engine(AudioEngine::Parts{hal, std::make_shared<LinuxProcessSource>(), qint32(::getpid()), {}});
    engine.setOnChange([&](const QList<AudioAppSession>& sessions, bool) {
        std::lock_guard lock(mutex);
        rows = sessions;
        published.notify_all();
    });
    engine.start();
    {
        std::unique_lock lock(mutex);
        const bool listed = published.wait_for(lock, eventWait, [&] {
            return std::any_of(rows.cbegin(), rows.cend(), [&](const AudioAppSession& row) { return row.pid == pid; });
        });
        ASSERT_TRUE(listed) << "the playing stream was not listed";
    }
    for (const AudioAppSession& row : rows) {
        if (row.pid != pid) continue;
        EXPECT_TRUE(row.isPlaying);
        EXPECT_EQ(row.name, QStringLiteral("pacat"));
    }

    engine.queue().sync([&] { engine.update(pid, [](AudioEngine::Setting& s) { s.volume = 0.5f; }); });
    auto stream = watcher->waitFor(pid, [&](const PulseStream& s) {
        return std::abs(linear(s) - 0.5 * linear(original)) < 0.01;
    });
    ASSERT_TRUE(stream);
    EXPECT_NEAR(linear(*stream), 0.5 * linear(original), 0.01);
    EXPECT_FALSE(stream->muted);
    // The stream we changed is on record for a crashed run.
    EXPECT_TRUE(QFile::exists(runtime + QStringLiteral("/audio-streams")));

    engine.queue().sync([&] { engine.update(pid, [](AudioEngine::Setting& s) { s.isMuted = true; }); });
    stream = watcher->waitFor(pid, [](const PulseStream& s) { return s.muted; });
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->muted);

    engine.removeAllTaps();
    stream = watcher->waitFor(pid, [&](const PulseStream& s) { return pa_cvolume_equal(&s.volume, &original.volume); });
    ASSERT_TRUE(stream);
    EXPECT_TRUE(pa_cvolume_equal(&stream->volume, &original.volume));
    EXPECT_EQ(stream->muted, original.muted);
    EXPECT_FALSE(QFile::exists(runtime + QStringLiteral("/audio-streams")));
}

TEST_F(PulseAudioHalTests, AStartAfterACrashGivesBackWhatTheFileLists)
{
    const QString runtime = server.folder() + QStringLiteral("/crashed-run");
    std::vector<std::uint32_t> volumes(original.volume.values, original.volume.values + original.volume.channels);
    const StreamRestoreFile file(runtime);
    file.write({ChangedStream{original.index, *original.pid, original.muted, volumes}});

    pa_cvolume quiet = original.volume;
    pa_cvolume_set(&quiet, quiet.channels, pa_sw_volume_from_linear(0.1));
    ASSERT_TRUE(watcher->connection().setStream(original.index, quiet, true));

    PulseAudioHal::restoreAfterCrash(server.address(), runtime);
    const auto stream = watcher->streamOf(player->processId());
    ASSERT_TRUE(stream);
    EXPECT_TRUE(pa_cvolume_equal(&stream->volume, &original.volume));
    EXPECT_EQ(stream->muted, original.muted);
    EXPECT_TRUE(file.read().empty());
}

} // namespace
} // namespace orvalis

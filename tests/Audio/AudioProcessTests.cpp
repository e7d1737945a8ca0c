/*
 * Checks how audio process objects are read from the hardware layer and how capture permission is
 * asked for, both against a fake layer. The first test lists objects in the fake's order and
 * expects facts that can't be read to fall back to defaults. The second shows the permission
 * answer coming at once when no request call exists, and later when the fake holds the request.
 */
#include "app/Audio/AudioCapturePermission.h"
#include "app/Audio/AudioProcess.h"
#include "platform/fake/audio/FakeAudioHal.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(AudioProcessTests, ReadsEveryObjectInOrderAndDegradesUnreadableFacts)
{
    FakeAudioHal hal;
    hal.addProcess(10, 100, QStringLiteral("org.example.Player"), true);
    hal.order.append(11);
    // Object 11 goes into the order list and the map by hand with every fact unreadable, unlike
    // the helper-built objects 10 and 12.
    hal.processes.insert(11, FakeAudioHal::Process{std::nullopt, QString(), std::nullopt});
    hal.addProcess(12, 120, std::nullopt, false);

    const QList<AudioProcess> processes = allAudioProcesses(hal);
    ASSERT_EQ(processes.size(), 3);
    EXPECT_EQ(processes[0], (AudioProcess{10, 100, QStringLiteral("org.example.Player"), true}));
    // Unreadable pid → -1, empty bundle id → absent, unreadable running state → not running.
    EXPECT_EQ(processes[1], (AudioProcess{11, -1, std::nullopt, false}));
    EXPECT_EQ(processes[2], (AudioProcess{12, 120, std::nullopt, false}));

    // With no object ids listed, the result is empty whatever the map still holds.
    hal.order.clear();
    EXPECT_TRUE(allAudioProcesses(hal).isEmpty());
}

TEST(AudioProcessTests, PermissionWithoutRequestCallIsGrantedAtOnce)
{
    FakeAudioHal hal;
    EXPECT_EQ(AudioCapturePermission::preflight(hal), std::nullopt);
    std::optional<bool> answer;
    AudioCapturePermission::request(hal, [&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, true);

    // With a request call available, the callback waits in the fake's queue until the test answers
    // it.
    hal.canRequest = true;
    answer.reset();
    AudioCapturePermission::request(hal, [&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, std::nullopt);
    ASSERT_EQ(hal.pendingRequests.size(), 1u);
    hal.pendingRequests.front()(false);
    EXPECT_EQ(answer, false);
}

} // namespace
} // namespace orvalis

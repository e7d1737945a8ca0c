/*
 * Drives the creation and teardown of a process tap against a fake audio layer that logs each
 * call. Creation runs tap, aggregate device, IO proc and start in that order. Teardown undoes them
 * in reverse, and only once, whether it comes from invalidate, the destructor or a failed step.
 * The tests also check the descriptions handed to the layer, the error text for each failing step,
 * and how a tap with an unreadable channel count is mixed into the output.
 */
#include "app/Audio/ProcessTap.h"
#include "platform/fake/audio/FakeAudioHal.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Gives every test a fake whose default output device 7 has a UID, since a device without one
// makes creation fail before any tap is made.
struct TapRig {
    TapRig()
    {
        hal.defaultDevice = 7;
        hal.deviceUIDs.insert(7, QStringLiteral("speakers"));
    }

    ProcessTap::Result create(AudioObjectID device = 7)
    {
        // Taps processes 3 and 4 at gain 0.8 under the name Player.
        return ProcessTap::create(hal, {3, 4}, device, 0.8f, QStringLiteral("Player"));
    }

    FakeAudioHal hal;
};

TEST(ProcessTapTests, StartsWithTheDescriptionsAndTearsDownInReverseOrder)
{
    TapRig rig;
    auto created = rig.create();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ProcessTap>>(created));
    auto tap = std::move(std::get<std::unique_ptr<ProcessTap>>(created));
    // The fake hands out ids from 1000, so the tap gets 1000 and the aggregate built on it gets
    // 1001.
    EXPECT_EQ(rig.hal.tapCalls(), QStringList({"createTap 1000", "createAggregate 1001", "createIOProc 1001",
                                               "start 1001"}));
    EXPECT_EQ(tap->state().current, 0.8f);
    EXPECT_EQ(tap->state().loadTarget(), 0.8f);

    const AudioTapDescription& description = rig.hal.taps.at(1000).description;
    EXPECT_EQ(description.processes, QList<AudioObjectID>({3, 4}));
    EXPECT_EQ(description.name, QStringLiteral("Orvalis Player"));
    EXPECT_TRUE(description.mutedWhenTapped && description.isPrivate && description.stereoMixdown);

    const AudioAggregateDescription& aggregate = rig.hal.aggregates.at(1001).description;
    // The tap's UID is its UUID in upper case without braces, the form in which the aggregate must
    // reference it.
    const QString tapUID = description.uuid.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(aggregate.name, QStringLiteral("Orvalis Volume Player"));
    EXPECT_TRUE(aggregate.uid.startsWith(QStringLiteral("com.tolvanero.Orvalis.volume.")));
    EXPECT_EQ(aggregate.uid.size(), QStringLiteral("com.tolvanero.Orvalis.volume.").size() + 36);
    // The prefix is 29 characters long, so the rest is a second upper-case UUID of 36 characters,
    // distinct from the tap's.
    EXPECT_NE(aggregate.uid.mid(29), tapUID);
    EXPECT_EQ(aggregate.uid.mid(29), aggregate.uid.mid(29).toUpper());
    EXPECT_EQ(aggregate.mainDeviceUID, QStringLiteral("speakers"));
    EXPECT_EQ(aggregate.subdeviceUIDs, QList<QString>({"speakers"}));
    ASSERT_EQ(aggregate.taps.size(), 1);
    EXPECT_EQ(aggregate.taps[0].uid, tapUID);
    EXPECT_TRUE(aggregate.taps[0].driftCompensation && aggregate.isPrivate && aggregate.tapAutoStart);
    EXPECT_FALSE(aggregate.stacked);

    rig.hal.calls.clear();
    // Teardown runs the creation steps backwards and zeroes both ids, which is what makes later
    // calls do nothing.
    tap->invalidate();
    const QStringList teardown = {"stop 1001", "destroyIOProc 1001", "destroyAggregate 1001", "destroyTap 1000"};
    EXPECT_EQ(rig.hal.calls, teardown);
    EXPECT_EQ(tap->tapID(), 0u);
    EXPECT_EQ(tap->aggregateID(), 0u);

    // A second invalidate, and the destructor after it, do nothing.
    tap->invalidate();
    tap.reset();
    EXPECT_EQ(rig.hal.calls, teardown);
}

TEST(ProcessTapTests, DestroyingARunningTapInvalidatesIt)
{
    TapRig rig;
    auto created = rig.create();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ProcessTap>>(created));
    rig.hal.calls.clear();
    // Replacing the pointer held in the variant destroys the running tap, and its destructor
    // issues the four teardown calls.
    created = ProcessTapError{};
    EXPECT_EQ(rig.hal.calls.size(), 4);
    EXPECT_TRUE(rig.hal.taps.empty());
    EXPECT_TRUE(rig.hal.aggregates.empty());
}

TEST(ProcessTapTests, AFailedCallTearsDownExactlyWhatWasMade)
{
    struct FailureCase {
        const char* call;
        ProcessTapError::Kind kind;
        QString text;
        QStringList calls;
    };
    using Kind = ProcessTapError::Kind;
    // Each case fails one step with code -50 and expects only the steps already done to be undone;
    // a failed start is still followed by stop.
    const QList<FailureCase> cases = {
        {"createTap", Kind::createTap, "createTap(-50)", {"createTap failed"}},
        {"createAggregate", Kind::createAggregate, "createAggregate(-50)",
         {"createTap 1000", "createAggregate failed", "destroyTap 1000"}},
        {"createIOProc", Kind::createIOProc, "createIOProc(-50)",
         {"createTap 1000", "createAggregate 1001", "createIOProc failed", "destroyAggregate 1001", "destroyTap 1000"}},
        {"start", Kind::start, "start(-50)",
         {"createTap 1000", "createAggregate 1001", "createIOProc 1001", "start failed", "stop 1001",
          "destroyIOProc 1001", "destroyAggregate 1001", "destroyTap 1000"}},
    };
    for (const FailureCase& c : cases) {
        TapRig rig;
        rig.hal.failures.insert(QString::fromLatin1(c.call), -50);
        const ProcessTap::Result created = rig.create();
        ASSERT_TRUE(std::holds_alternative<ProcessTapError>(created)) << c.call;
        const ProcessTapError error = std::get<ProcessTapError>(created);
        EXPECT_EQ(error, (ProcessTapError{c.kind, -50})) << c.call;
        EXPECT_EQ(error.text(), c.text);
        EXPECT_EQ(rig.hal.tapCalls(), c.calls) << c.call;
        EXPECT_TRUE(rig.hal.taps.empty() && rig.hal.aggregates.empty()) << c.call;
    }
}

TEST(ProcessTapTests, AnOutputDeviceWithoutUIDCreatesNothing)
{
    TapRig rig;
    // Device 0 has no UID in the fake, so only the UID lookup happens.
    const ProcessTap::Result created = rig.create(/*device=*/0);
    ASSERT_TRUE(std::holds_alternative<ProcessTapError>(created));
    EXPECT_EQ(std::get<ProcessTapError>(created).text(), QStringLiteral("noOutputDevice"));
    EXPECT_EQ(rig.hal.calls, QStringList({"deviceUID 0"}));
}

TEST(ProcessTapTests, AnUnreadableTapFormatCountsAsOneChannel)
{
    TapRig rig;
    // Leaves the fake unable to report the tap's channel count.
    rig.hal.tapChannels.reset();
    auto created = rig.create();
    auto& tap = std::get<std::unique_ptr<ProcessTap>>(created);
    // Device channel then a mono tap: the tap's one channel feeds both outputs.
    float in[] = {9, 2}, out[] = {7, 7};
    const AudioBuffer input[] = {{2, sizeof in, in}};
    const AudioBuffer output[] = {{2, sizeof out, out}};
    ASSERT_TRUE(rig.hal.runCycle(tap->aggregateID(), input, output));
    // Input channel 0 belongs to the device and is dropped; the tap's sample 2 at gain 0.8 gives
    // 1.6 in both outputs.
    EXPECT_FLOAT_EQ(out[0], 1.6f);
    EXPECT_FLOAT_EQ(out[1], 1.6f);
}

} // namespace
} // namespace orvalis

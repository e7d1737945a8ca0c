#pragma once

#include "app/Core/Machine/SystemSampler.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/machine/FakeMachine.h"

#include <gtest/gtest.h>

namespace orvalis {

// A sampler over a scripted machine and a clock the test moves.
class SamplerFixture : public ::testing::Test {
protected:
    FakeMachine machine;
    FakeClock clock;
    MachineNames names{machine, machine};
    SystemSampler sampler{machine.sources(), clock, names};

    SystemSnapshot pass(double secondsLater = 2)
    {
        clock.advance(secondsLater);
        SystemSnapshot snapshot = SystemSnapshot::empty();
        sampler.sampleInto(snapshot);
        return snapshot;
    }
};

} // namespace orvalis

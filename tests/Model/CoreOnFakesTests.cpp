// This program links the core and the models with the scripted fakes and no Linux backend: a
// core or model source that reaches for a machine service by itself leaves a symbol undefined
// here, so the link is the first check. The test then runs one real path over the fakes.
#include "app/Core/Alerts/AlertEngine.h"
#include "app/Core/History/HistoryStore.h"
#include "app/Core/Machine/SystemSampler.h"
#include "app/Model/Sampler.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeNotificationCenter.h"
#include "platform/fake/machine/FakeMachine.h"
#include "platform/runtime/Settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace orvalis {
namespace {

TEST(CoreOnFakes, SamplingPassesOverScriptedFactsRaiseAndPostAnAlert)
{
    QTemporaryDir dir;
    FakeClock clock;
    FakeMachine machine;
    machine.memory.total = 16ull << 30;
    machine.memory.anonymous = 4ull << 30;
    machine.memory.pressure = MemoryPressure::critical;
    MachineNames names{machine, machine};
    Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    FakeNotificationCenter notifications;

    auto system = std::make_shared<SystemSampler>(machine.sources(), clock, names);
    auto alerts = std::make_shared<AlertEngine>(clock, settings, notifications);
    SamplerParts parts;
    parts.sampleSystem = [system](SystemSnapshot& snapshot) { system->sampleInto(snapshot); };
    parts.evaluateAlerts = [alerts](const SystemSnapshot& snapshot) { return alerts->evaluate(snapshot); };
    HistoryStore history{clock, dir.filePath(QStringLiteral("history.sqlite"))};
    Sampler sampler{history, parts};

    // The first pass only primes the rates; alerts are asked from the second on.
    QList<Tick> ticks;
    for (int pass = 0; pass < 2; ++pass) {
        ticks.append(sampler.queue().syncResult([&sampler] { return sampler.tick(); }));
        clock.advance(2);
    }
    EXPECT_EQ(ticks[1].snapshot.memory.pressure, MemoryStats::Pressure::critical);
    ASSERT_EQ(ticks[1].alerts.size(), 1);
    EXPECT_EQ(ticks[1].alerts[0].kind, HealthAlert::Kind::memoryPressure);
    ASSERT_EQ(notifications.delivered().size(), 1);
    EXPECT_EQ(notifications.delivered()[0].title, ticks[1].alerts[0].title);
}

} // namespace
} // namespace orvalis

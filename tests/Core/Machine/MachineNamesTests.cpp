/*
 * Checks that MachineNames reads the processor brand and the interface display names from the
 * machine once each, even when several threads ask at the same moment. It also checks that the
 * interface table keeps only the first entry for a device and drops any entry whose device or
 * display name is blank. Each test builds a FakeMachine, passes it as both sources, and reads the
 * fake's read counters afterwards.
 */
#include "app/Core/Machine/MachineNames.h"
#include "platform/fake/machine/FakeMachine.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orvalis {
namespace {

TEST(MachineNames, EachNameIsReadOnceEvenWhenThreadsAskFirstTogether)
{
    // A race only shows up now and then, so twenty rounds give it more chances. Each round builds
    // a new machine and MachineNames, so the read counters start again at zero.
    for (int round = 0; round < 20; ++round) {
        FakeMachine machine;
        machine.brand = "Example CPU";
        machine.displayNames = {{"eth0", "Ethernet"}};
        MachineNames names(machine, machine);
        std::vector<std::thread> readers;
        for (int i = 0; i < 4; ++i) {
            readers.emplace_back([&] {
                EXPECT_EQ(names.chipName(), "Example CPU");
                EXPECT_EQ(names.interfaceNames().value("eth0"), "Ethernet");
            });
        }
        for (std::thread& reader : readers) reader.join();
        // Four threads asked for both names, yet each source was read exactly once.
        EXPECT_EQ(machine.brandReads, 1);
        EXPECT_EQ(machine.displayNameReads, 1);
    }
}

TEST(MachineNames, TheFirstListingOfANameWinsAndBlankEntriesAreSkipped)
{
    FakeMachine machine;
    // Traced: the first wlan0 entry is kept, the second wlan0 is a duplicate and is dropped, eth0
    // has an empty display name, and the last entry has an empty device, so only wlan0 → Wi-Fi
    // remains.
    machine.displayNames = {{"wlan0", "Wi-Fi"}, {"wlan0", "Other"}, {"eth0", ""}, {"", "Ethernet"}};
    MachineNames names(machine, machine);
    EXPECT_EQ(names.interfaceNames(), (QHash<QString, QString>{{"wlan0", "Wi-Fi"}}));

    // Read once: later interfaces are not picked up.
    machine.displayNames = {{"eth1", "Ethernet"}};
    EXPECT_FALSE(names.interfaceNames().contains("eth1"));
}

} // namespace
} // namespace orvalis

/*
 * Runs every Linux reader through the platform-independent SystemSampler, wired as the app wires
 * them. It does so over the laptop and desktop fixture trees and then over the real root.
 * LinuxMachine owns the readers and a MachineNames built from the CPU and network readers, and
 * hands all of them to the sampler. sampleInto fills a SystemSnapshot in place, and memory() reads
 * the memory figures alone. The fixture tests pin exact values; the real-machine test checks
 * ranges only.
 */
#include "app/Core/Machine/SystemSampler.h"
#include "platform/linux/kernelfiles/SysFiles.h"
#include "platform/linux/machine/LinuxCpuReader.h"
#include "platform/linux/machine/LinuxGpuReader.h"
#include "platform/linux/machine/LinuxMemoryReader.h"
#include "platform/linux/machine/LinuxNetworkReader.h"
#include "platform/linux/machine/LinuxPowerReader.h"
#include "platform/linux/machine/LinuxStorageReader.h"
#include "platform/linux/sysfs/LinuxThermalState.h"
#include "platform/runtime/Clock.h"
#include "tests/support/FixtureTree.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvalis {
namespace {

// Every Linux reader over one root, wired into a sampler as the app wires the real ones.
struct LinuxMachine {
    // Members are built in declaration order. names and sampler take the readers declared above
    // them, so those readers must stay declared first or they would be used before they are built.
    explicit LinuxMachine(const QString& root)
        : cpu(root), memory(root), storage(root), network(root), accelerators(root), power(root),
          names(cpu, network), sampler({cpu, memory, storage, network, accelerators, power}, Clock::system(), names)
    {
    }
    LinuxCpuReader cpu;
    LinuxMemoryReader memory;
    LinuxStorageReader storage;
    LinuxNetworkReader network;
    LinuxGpuReader accelerators;
    LinuxPowerReader power;
    // Built from the CPU and network readers only.
    MachineNames names;
    SystemSampler sampler;
};

TEST(MachineSamplingOnLinux, ALaptopTreeReadsThroughTheSampler)
{
    LinuxMachine laptop(machineFixture("laptop"));
    SystemSnapshot snapshot = SystemSnapshot::empty();
    // One sample fills the snapshot from its empty form.
    laptop.sampler.sampleInto(snapshot);

    EXPECT_EQ(snapshot.cpu.performanceCores, 8);
    EXPECT_EQ(snapshot.cpu.load1, 1.25);
    EXPECT_EQ(snapshot.memory.pressure, MemoryStats::Pressure::warning);
    // app is the reader's anonymous memory: 4,000,000 KiB.
    EXPECT_EQ(snapshot.memory.app, 4'000'000ull * 1024);
    EXPECT_EQ(snapshot.network.interface, QString::fromUtf8("Wi-Fi \u00B7 wlp0s20f3"));
    // 9,000,300 is Wi-Fi's 9,000,000 plus 300 from the USB Ethernet.
    EXPECT_EQ(snapshot.network.totalIn, 9'000'300u); // Wi-Fi and the USB Ethernet only
    EXPECT_EQ(snapshot.gpu.name, "GPU"); // the card has no ids or driver; never the processor's name
    EXPECT_EQ(snapshot.gpu.utilization, 37);
    ASSERT_GE(snapshot.disk.volumes.size(), 3);
    EXPECT_EQ(snapshot.disk.volumes[0].name, "root");
    // The reader gave /home no name, yet the snapshot names this volume home.
    EXPECT_EQ(snapshot.disk.volumes[1].name, "home");
    EXPECT_EQ(snapshot.disk.volumes[2].name, "Data Disk"); // /boot/efi is hidden

    const BatteryStats& battery = snapshot.battery;
    EXPECT_TRUE(battery.present);
    EXPECT_EQ(battery.percent, 76);
    EXPECT_FALSE(battery.onAC);
    EXPECT_EQ(battery.cycles, 143);
    // Health is full-charge capacity over design capacity: 51,300 / 57,000 mWh = 90%.
    EXPECT_DOUBLE_EQ(battery.health, 90);
    EXPECT_DOUBLE_EQ(battery.temperature, 31.2);
    EXPECT_EQ(battery.minutesRemaining, 240);
    // 15.6 V times the 0.625 A discharge current gives 9.75 W.
    EXPECT_DOUBLE_EQ(battery.systemPower, 15.6 * 0.625);
    EXPECT_TRUE(battery.powerMeasured);
    EXPECT_TRUE(snapshot.gpu.measured);
}

TEST(MachineSamplingOnLinux, ADesktopTreeHasNoBattery)
{
    LinuxMachine desktop(machineFixture("desktop"));
    SystemSnapshot snapshot = SystemSnapshot::empty();
    desktop.sampler.sampleInto(snapshot);
    EXPECT_FALSE(snapshot.battery.present);
    EXPECT_TRUE(snapshot.battery.onAC);
    // With no battery there is no power reading: systemPower stays 0 and powerMeasured false.
    EXPECT_EQ(snapshot.battery.systemPower, 0);
    EXPECT_FALSE(snapshot.battery.powerMeasured);
    EXPECT_EQ(snapshot.memory.pressure, MemoryStats::Pressure::normal); // no PSI, no MemAvailable
    EXPECT_EQ(snapshot.gpu.utilization, 0);
    EXPECT_FALSE(snapshot.gpu.measured);
    // An en dash stands for no interface to show.
    EXPECT_EQ(snapshot.network.interface, QString::fromUtf8("\u2013"));
    EXPECT_TRUE(snapshot.disk.volumes.isEmpty());
}

// The real machine: the backend runs, its values are plausible, and what this machine lacks
// comes back in the empty forms.
TEST(MachineSamplingOnLinux, MemoryFiguresOfBothTrees)
{
    // In KiB, as meminfo has them. On the laptop app + wired + compressed is MemTotal -
    // MemAvailable; the desktop's kernel has no MemAvailable and itemises no kernel memory.
    const struct {
        const char* tree;
        // Figures in KiB, as meminfo has them; each is scaled by 1024 before comparing.
        quint64 total, app, wired, compressed, cached, free, swapUsed;
        MemoryStats::Pressure pressure;
    } cases[] = {
        {"laptop", 16'000'000, 4'000'000, 3'977'952, 22'048, 5'300'000, 2'700'000, 1'000'000,
         MemoryStats::Pressure::warning},
        {"desktop", 8'000'000, 1'500'000, 0, 0, 700'000, 5'800'000, 0, MemoryStats::Pressure::normal},
    };
    for (const auto& c : cases) {
        LinuxMachine machine(machineFixture(c.tree));
        const MemoryStats memory = machine.sampler.memory();
        EXPECT_EQ(memory.total, c.total * 1024) << c.tree;
        EXPECT_EQ(memory.app, c.app * 1024) << c.tree;
        // Laptop wired = 16,000,000 − 8,000,000 − 4,000,000 − 22,048 = 3,977,952. The desktop,
        // lacking MemAvailable, reports 0.
        EXPECT_EQ(memory.wired, c.wired * 1024) << c.tree;
        EXPECT_EQ(memory.compressed, c.compressed * 1024) << c.tree;
        EXPECT_EQ(memory.cached, c.cached * 1024) << c.tree;
        // free equals total less app, wired, compressed and cached. Laptop: 16,000,000 − 4,000,000
        // − 3,977,952 − 22,048 − 5,300,000 = 2,700,000. Desktop: 8,000,000 − 1,500,000 − 700,000 =
        // 5,800,000.
        EXPECT_EQ(memory.free, c.free * 1024) << c.tree;
        EXPECT_EQ(memory.swapUsed, c.swapUsed * 1024) << c.tree;
        EXPECT_EQ(memory.pressure, c.pressure) << c.tree;
    }
}

TEST(MachineSamplingOnLinux, SmokeOnThisMachine)
{
    LinuxMachine machine(QStringLiteral("/"));
    SystemSampler& sampler = machine.sampler;
    SystemSnapshot snapshot = SystemSnapshot::empty();
    sampler.sampleInto(snapshot);
    // A second sample 200 ms later gives the rate and per-core percentage checks two readings to
    // work from.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sampler.sampleInto(snapshot);

    const CPUStats& cpu = snapshot.cpu;
    // One per-core figure for each logical processor the standard library reports.
    EXPECT_EQ(cpu.perCore.size(), qsizetype(std::thread::hardware_concurrency()));
    EXPECT_GE(cpu.total, 0);
    // The small margin over 100 allows for floating-point rounding of the total.
    EXPECT_LE(cpu.total, 100.0001);
    for (double core : cpu.perCore) EXPECT_TRUE(core >= 0 && core <= 100) << core;
    EXPECT_GE(cpu.load1, 0);
    EXPECT_FALSE(machine.names.chipName().isNull());

    const MemoryStats& memory = snapshot.memory;
    EXPECT_GT(memory.total, 64ull << 20);
    EXPECT_GT(memory.app, 0u);
    // app, wired and compressed together must fit inside total memory.
    EXPECT_LE(memory.app + memory.wired + memory.compressed, memory.total);

    EXPECT_GE(snapshot.disk.readRate, 0);
    for (const VolumeInfo& volume : snapshot.disk.volumes) {
        EXPECT_GT(volume.total, 0) << volume.url.toStdString();
        EXPECT_LE(volume.available, volume.total);
    }
    EXPECT_GE(snapshot.network.inRate, 0);
    EXPECT_FALSE(snapshot.network.interface.isEmpty());
    EXPECT_GE(snapshot.gpu.utilization, 0);
    EXPECT_LE(snapshot.gpu.utilization, 100);

    // Without batteries (a server or container) the desktop form: on AC, no minutes.
    if (!snapshot.battery.present) {
        EXPECT_TRUE(snapshot.battery.onAC);
        EXPECT_FALSE(snapshot.battery.minutesRemaining);
    }
    // Any of the four thermal levels is accepted on a real machine.
    const ThermalState thermal = LinuxThermalState().thermalState();
    EXPECT_TRUE(thermal >= ThermalState::nominal && thermal <= ThermalState::critical);
}

} // namespace
} // namespace orvalis

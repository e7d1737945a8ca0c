/*
 * Tests SystemSampler through SamplerFixture, where each pass advances the fake clock (2 s unless
 * told otherwise) and samples into an empty snapshot. Rates and CPU shares come from the change in
 * counters between two passes. The first pass of anything therefore only stores counters and
 * reports zero. The machine is scripted again before each pass, so a test reads as a series of
 * readings over time. Memory, volumes, network naming and GPU choice are checked from single
 * readings.
 */
#include "tests/Core/Machine/SamplerFixture.h"

#include <limits>

namespace orvalis {
namespace {

using CpuSampling = SamplerFixture;

TEST_F(CpuSampling, FirstPassIsZeroThenSharesFollowTheDeltas)
{
    machine.load = 1.5;
    // The CpuTicks fields go user, system, idle, nice, as the traced comments below show. Load
    // average is passed through on any pass.
    machine.ticks = QList<CpuTicks>{{100, 100, 100, 100}, {0, 0, 0, 0}};
    SystemSnapshot first = pass();
    // No earlier ticks are stored yet, so there is no delta: total is 0 and the per-core list is
    // empty.
    EXPECT_EQ(first.cpu.total, 0);
    EXPECT_TRUE(first.cpu.perCore.isEmpty());
    EXPECT_EQ(first.cpu.load1, 1.5);

    // Processor 0: user 10 + nice 10, system 20, idle 60 → 40 % busy. Processor 1: all idle.
    machine.ticks = QList<CpuTicks>{{110, 120, 160, 110}, {0, 0, 100, 0}};
    const CPUStats cpu = pass().cpu;
    EXPECT_EQ(cpu.perCore, (QList<double>{40, 0}));
    EXPECT_DOUBLE_EQ(cpu.user, 10.0);   // 20 of 200
    EXPECT_DOUBLE_EQ(cpu.system, 10.0); // 20 of 200
    // The aggregate shares pool every processor's ticks: 200 in all, of which user plus nice is 20
    // and system is 20. Total is the busy share, user plus system.
    EXPECT_DOUBLE_EQ(cpu.total, cpu.user + cpu.system);
}

// Core counts are taken once, when a sampler is built. The fixture's sampler was built before
// machine.cores was set, so it still reports 0.
TEST_F(CpuSampling, CoreCountsAreReadAtCreation)
{
    machine.cores = {8, 4};
    SystemSampler fresh(machine.sources(), clock, names);
    const CPUStats cpu = fresh.cpu();
    EXPECT_EQ(cpu.performanceCores, 8);
    EXPECT_EQ(cpu.efficiencyCores, 4);
    EXPECT_EQ(sampler.cpu().performanceCores, 0);
}

TEST_F(CpuSampling, CountersThatWrappedPast32BitsGiveSmallDeltas)
{
    // Deltas are taken modulo 2^32, so a counter that passed the top still gives a small positive
    // change.
    constexpr uint32_t top = std::numeric_limits<uint32_t>::max();
    // From top-4 to 5 is 10 ticks (4 up to top, 1 to wrap to 0, 5 more), and the other fields work
    // the same way.
    machine.ticks = QList<CpuTicks>{{top - 4, top - 9, top - 19, top}};
    pass();
    // user +10, nice +5, system +20, idle +65 after the wrap.
    machine.ticks = QList<CpuTicks>{{5, 10, 45, 4}};
    const CPUStats cpu = pass().cpu;
    ASSERT_EQ(cpu.perCore.size(), 1);
    // Busy is user 10 + system 20 + nice 5 = 35 out of 100 ticks. User share 15 includes nice.
    EXPECT_DOUBLE_EQ(cpu.perCore[0], 35.0);
    EXPECT_DOUBLE_EQ(cpu.user, 15.0);
    EXPECT_DOUBLE_EQ(cpu.system, 20.0);
}

// Two processors, then one: the lists cannot be paired, so that pass reports nothing but keeps the
// new single-processor ticks as its baseline.
TEST_F(CpuSampling, AChangedProcessorCountGivesOneEmptyPass)
{
    machine.ticks = QList<CpuTicks>{{0, 0, 0, 0}, {0, 0, 0, 0}};
    pass();
    machine.ticks = QList<CpuTicks>{{10, 0, 10, 0}};
    const CPUStats changed = pass().cpu;
    EXPECT_EQ(changed.total, 0);
    EXPECT_TRUE(changed.perCore.isEmpty());

    machine.ticks = QList<CpuTicks>{{20, 0, 20, 0}};
    // Against the stored {10,0,10,0}: user +10, idle +10, so 10 of 20 ticks are busy, giving 50.
    EXPECT_EQ(pass().cpu.perCore, QList<double>{50});
}

// A failed read (the ticks reset to nullopt) reports nothing and keeps the last stored ticks.
TEST_F(CpuSampling, AnUnreadableProcessorListKeepsThePreviousReading)
{
    machine.ticks = QList<CpuTicks>{{0, 0, 0, 0}};
    pass();
    machine.ticks.reset();
    EXPECT_TRUE(pass().cpu.perCore.isEmpty());
    machine.ticks = QList<CpuTicks>{{30, 0, 10, 0}};
    // The delta is measured from the {0,0,0,0} stored before the failed read: user 30, idle 10, so
    // 30 of 40 ticks are busy, giving 75.
    EXPECT_EQ(pass().cpu.perCore, QList<double>{75});
}

using MemorySampling = SamplerFixture;

TEST_F(MemorySampling, WiredIsTheUsedRestAndFreeWhatNothingAccountsFor)
{
    // MemoryFacts goes total, available, anonymous, file cache, kernel, compressed, swap used,
    // pressure. With an available figure, wired = (total − available) − anonymous − compressed,
    // floored at 0. Without one, wired is the kernel figure. Free = total − app − compressed −
    // cached − wired, floored at 0. For example, the last case gives 1000 − 250 − 50 − 600 − 300 <
    // 0, so free is 0.
    const struct {
        const char* name;
        MemoryFacts facts;
        quint64 wired;
        quint64 free;
    } cases[] = {
        // Used = 1000 - 600 = 400, of which app and compressed are 300: the itemised kernel
        // memory does not count while an available figure exists.
        {"with available", {1000, 600, 250, 200, 30, 50, 12345, std::nullopt}, 100, 400},
        {"without available", {1000, std::nullopt, 250, 200, 30, 50, 12345, std::nullopt}, 30, 470},
        // Available counts some anonymous memory as reclaimable: wired stops at zero.
        {"more app than used", {1000, 700, 350, 200, 40, 10, 12345, std::nullopt}, 0, 440},
        {"more accounted than total", {1000, std::nullopt, 250, 600, 300, 50, 12345, std::nullopt}, 300, 0},
    };
    for (const auto& c : cases) {
        machine.memory = c.facts;
        const MemoryStats memory = pass().memory;
        EXPECT_EQ(memory.total, 1000u) << c.name;
        EXPECT_EQ(memory.app, c.facts.anonymous) << c.name;
        EXPECT_EQ(memory.compressed, c.facts.compressed) << c.name;
        EXPECT_EQ(memory.cached, c.facts.fileCache) << c.name;
        EXPECT_EQ(memory.wired, c.wired) << c.name;
        EXPECT_EQ(memory.free, c.free) << c.name;
        EXPECT_EQ(memory.swapUsed, 12345u) << c.name;
    }
}

TEST_F(MemorySampling, WithoutATotalNothingIsShown)
{
    // Every figure but the total is set, and pressure is critical, yet without a total the whole
    // reading is dropped.
    machine.memory = {std::nullopt, 500, 100, 100, 100, 100, 12345, MemoryPressure::critical};
    const MemoryStats memory = pass().memory;
    EXPECT_EQ(memory.total + memory.app + memory.wired + memory.cached + memory.free + memory.swapUsed, 0u);
    // Even the critical pressure level is ignored when the total is missing.
    EXPECT_EQ(memory.pressure, MemoryStats::Pressure::normal);
}

TEST_F(MemorySampling, PressureLevels)
{
    // A total is needed; otherwise the reading is dropped and pressure reads normal whatever is
    // set.
    machine.memory.total = 1000;
    const struct {
        std::optional<MemoryPressure> level;
        MemoryStats::Pressure expected;
    } cases[] = {
        {std::nullopt, MemoryStats::Pressure::normal},
        {MemoryPressure::normal, MemoryStats::Pressure::normal},
        {MemoryPressure::warning, MemoryStats::Pressure::warning},
        {MemoryPressure::critical, MemoryStats::Pressure::critical},
    };
    for (const auto& c : cases) {
        machine.memory.pressure = c.level;
        // A missing level is printed as -1 in a failure message.
        EXPECT_EQ(pass().memory.pressure, c.expected) << int(c.level.value_or(MemoryPressure(-1)));
    }
}

using DiskSampling = SamplerFixture;

TEST_F(DiskSampling, RatesSumTheDisksSeenTwice)
{
    // Disk entries are id, bytes read, bytes written. Disks are matched across passes by id.
    machine.disks = {{1, 1000, 2000}, {2, 500, 500}};
    const DiskStats first = pass().disk;
    EXPECT_EQ(first.readRate, 0);
    EXPECT_EQ(first.writeRate, 0);

    // Disk 2 restarted (its counters went down): it contributes 0, not a negative rate.
    // Disk 3 is new and contributes nothing yet.
    machine.disks = {{1, 3000, 2400}, {2, 100, 100}, {3, 9999, 9999}};
    // Disk 1 read +2000 and wrote +400 over 2 s, giving 1000 and 200 per second.
    const DiskStats second = pass(2).disk;
    EXPECT_DOUBLE_EQ(second.readRate, 1000);
    EXPECT_DOUBLE_EQ(second.writeRate, 200);

    machine.disks = {{2, 300, 100}, {3, 10999, 9999}};
    // Disk 2's baseline is 100 from the restart pass, so it adds +200. Disk 3 adds +1000. Disk 1
    // has gone and adds nothing. That makes 1200 over 4 s.
    EXPECT_DOUBLE_EQ(pass(4).disk.readRate, (200 + 1000) / 4.0);
}

TEST_F(DiskSampling, APassInTheSameInstantGivesZeroRatesButStoresCounters)
{
    machine.disks = {{1, 0, 0}};
    machine.interfaces = {{"en0", 0, 0}};
    pass();
    machine.disks = {{1, 5000, 5000}};
    machine.interfaces = {{"en0", 5000, 5000}};
    // With no time elapsed, a rate would divide by zero, so it is reported as 0.
    const SystemSnapshot same = pass(0);
    EXPECT_EQ(same.disk.readRate, 0);
    EXPECT_EQ(same.network.inRate, 0);

    machine.disks = {{1, 6000, 5000}};
    machine.interfaces = {{"en0", 6000, 5000}};
    const SystemSnapshot next = pass(1);
    // If the 5000 read at the zero-length pass had not been stored, the change would be measured
    // from 0 instead of 1000.
    EXPECT_DOUBLE_EQ(next.disk.readRate, 1000);
    EXPECT_DOUBLE_EQ(next.network.inRate, 1000);
}

TEST_F(DiskSampling, VolumesAreListedWhenBrowsableAndSizedAndCachedForThirtySeconds)
{
    // Entries are name, mount path, total, available, then two flags. A volume is listed only with
    // the first flag set, the second clear, and a nonzero total. A missing name becomes the last
    // path component, and a missing available figure becomes 0.
    machine.volumes = QList<MountedVolume>{
        {QString("System"), "/", 1000, 400, true, false},
        {std::nullopt, "/media/usb stick", 500, std::nullopt, true, false},
        {QString("Boot"), "/boot", 100, 50, true, true},
        {QString("Hidden"), "/srv", 100, 50, false, false},
        {QString("Unsized"), "/mnt/a", std::nullopt, 1, true, false},
        {QString("Empty"), "/mnt/b", 0, 0, true, false},
    };
    const QList<VolumeInfo> expected{{"System", "/", 1000, 400}, {"usb stick", "/media/usb stick", 500, 0}};
    EXPECT_EQ(pass().disk.volumes, expected);

    machine.volumes = QList<MountedVolume>{};
    // The cache age is counted from the first read, and at exactly 30 s it has not expired.
    EXPECT_EQ(pass(30).disk.volumes, expected); // exactly 30 s: still cached
    EXPECT_EQ(machine.volumeReads, 1);
    EXPECT_TRUE(pass(1).disk.volumes.isEmpty());
    // An empty list is asked for again on every pass.
    pass(1);
    // Reads are the first pass, the one at 31 s, and this one, because the empty result was not
    // cached.
    EXPECT_EQ(machine.volumeReads, 3);
}

using NetworkSampling = SamplerFixture;

TEST_F(NetworkSampling, OnlyCountedInterfacesCount)
{
    machine.displayNames = {{"wlp2s0", "Wi-Fi"}};
    // lo and tun0 are left out of totals and rates. Totals are the summed raw counters: in 100 +
    // 10, out 50 + 10.
    machine.interfaces = {{"lo", 9000, 9000}, {"wlp2s0", 100, 50}, {"tun0", 7000, 7000}, {"enp3s0", 10, 10}};
    const NetworkStats first = pass().network;
    EXPECT_EQ(first.totalIn, 110u);
    EXPECT_EQ(first.totalOut, 60u);
    // The busiest counted interface is shown as its display name and device name joined by a
    // middle dot.
    EXPECT_EQ(first.interface, QString::fromUtf8("Wi-Fi \u00B7 wlp2s0"));

    machine.interfaces = {{"lo", 99000, 99000}, {"wlp2s0", 300, 60}, {"tun0", 70000, 70000}, {"enp3s0", 5, 30}};
    const NetworkStats second = pass(2).network;
    EXPECT_DOUBLE_EQ(second.inRate, 100); // 200 / 2; the counter that went down adds 0
    // In: wlp2s0 +200, while enp3s0 went from 10 to 5 and adds 0. Out: +10 and +20.
    EXPECT_DOUBLE_EQ(second.outRate, 15); // (10 + 20) / 2
}

// Busiest is ranked by bytes in plus bytes out. In the first case both interfaces total 100, and
// eth1 is listed first. In the second, 101 beats 100. An interface without a display name is shown
// by its bare device name. If no counted interface has any traffic, a dash is shown.
TEST_F(NetworkSampling, TheBusiestInterfaceIsNamedAndTiesGoToTheFirst)
{
    const struct {
        QList<InterfaceCounters> interfaces;
        QString expected;
    } cases[] = {
        {{{"eth1", 40, 60}, {"eth0", 50, 50}}, "eth1"},
        {{{"eth1", 40, 60}, {"eth0", 50, 51}}, "eth0"},
        {{{"eth0", 0, 0}, {"lo", 5, 5}}, QString::fromUtf8("\u2013")},
        {{}, QString::fromUtf8("\u2013")},
    };
    for (const auto& c : cases) {
        machine.interfaces = c.interfaces;
        EXPECT_EQ(pass().network.interface, c.expected);
    }
}

using GpuSampling = SamplerFixture;

// The brand is set to show that the GPU name never falls back to the processor's name.
TEST_F(GpuSampling, TakesTheBusiestAcceleratorAndSumsItsMemory)
{
    machine.brand = "Example CPU 9000";
    machine.graphicsDevice = QStringLiteral("Example Navi");
    machine.acceleratorFacts = {{12.5, 1000}, {40, 500}, {0, 7}};
    const GPUStats gpu = pass().gpu;
    EXPECT_EQ(gpu.name, "Example Navi");
    EXPECT_EQ(gpu.utilization, 40);
    // Utilization comes from the busiest accelerator only (40), but memory sums all three: 1000 +
    // 500 + 7.
    EXPECT_EQ(gpu.memoryInUse, 1507u);
    EXPECT_TRUE(gpu.measured);
    EXPECT_TRUE(gpu.found);

    // A device that reports nothing: found, but the zeros are a stand-in, and say so.
    machine.acceleratorFacts.clear();
    EXPECT_EQ(pass().gpu.utilization, 0);
    // With no accelerator figures, utilization reads 0 and measured is false, so the zero is not
    // shown as a reading.
    EXPECT_FALSE(pass().gpu.measured);
    EXPECT_TRUE(pass().gpu.found);

    // No device: never the processor's name.
    machine.graphicsDevice.reset();
    EXPECT_EQ(pass().gpu.name, "GPU");
    EXPECT_FALSE(pass().gpu.found);
    EXPECT_FALSE(pass().gpu.measured);
}

// The snapshot is filled in place. Only the machine sections and the date change, so app rows put
// there earlier survive.
TEST_F(SamplerFixture, SampleIntoSetsTheDateAndLeavesAppsAlone)
{
    SystemSnapshot snapshot = SystemSnapshot::empty();
    AppUsage app;
    app.id = "proc:x";
    snapshot.apps = {app};
    clock.advance(5);
    sampler.sampleInto(snapshot);
    EXPECT_EQ(snapshot.date, clock.now());
    EXPECT_EQ(snapshot.apps.size(), 1);
}

} // namespace
} // namespace orvalis

/*
 * Checks the model's value types: raw-string conversion and case order of the enums, how sidebar
 * pages map to metrics, the defaults of an empty snapshot, per-metric figures of snapshots, apps
 * and processes, memory ordering, the core count, and equality and hashing. The helpers build
 * processes and apps with only pid and memory set, so each test adds up just the figures it
 * assigns. The core count is global state that divides CPU figures, so a scoped guard pins it and
 * then hands it back to the machine.
 */
#include "app/Core/Values/CpuCores.h"
#include "app/Core/Values/Metric.h"
#include "app/Core/Values/Sensors.h"
#include "app/Core/Values/SidebarItem.h"
#include "app/Core/Values/SystemSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QSet>

using namespace orvalis;

namespace {

// Pins the processor count for one test and restores the machine's afterwards.
struct PinnedCores {
    // The pin lasts for the guard's scope; CPU figures of processes and apps are divided by this
    // count, so tests that check them need a fixed one.
    explicit PinnedCores(int cores) { setCpuCoresForTesting(cores); }
    // Zero means no pin, so later tests see the machine's own count again.
    ~PinnedCores() { setCpuCoresForTesting(0); }
};

// Each case must survive rawValue then fromRawValue unchanged; on failure the message shows the
// raw string, which identifies the broken case.
template <class E>
void expectRoundTrips()
{
    for (E value : allCases<E>()) {
        EXPECT_EQ(fromRawValue<E>(rawValue(value)), value) << rawValue(value).toStdString();
    }
}

// Only pid and memory are set; every other figure keeps its default, which the per-metric sums
// below rely on.
ProcessUsage process(qint32 pid, quint64 memory)
{
    ProcessUsage p;
    p.pid = pid;
    p.memory = memory;
    return p;
}

// The name repeats the id, and every figure of the app comes only from the given processes; an
// empty list gives an app with no usage.
AppUsage app(const char* id, QList<ProcessUsage> processes)
{
    AppUsage a;
    a.id = QString::fromLatin1(id);
    a.name = a.id;
    a.processes = std::move(processes);
    return a;
}

} // namespace

TEST(Model, RawValuesRoundTripAndParseExactly)
{
    expectRoundTrips<Metric>();
    expectRoundTrips<SidebarItem>();
    expectRoundTrips<MemoryStats::Pressure>();
    expectRoundTrips<PeripheralBattery::Kind>();

    EXPECT_EQ(fromRawValue<SidebarItem>(u"devServers"), SidebarItem::devServers);
    // Parsing is exact: a different case, a separator, a trailing space or the empty string misses
    // and gives nullopt rather than the nearest case.
    for (const char16_t* miss : {u"DevServers", u"devservers", u"", u"dev-servers", u"devServers "}) {
        EXPECT_EQ(fromRawValue<SidebarItem>(QStringView(miss)), std::nullopt);
    }
    // Pressure raw values are capitalised, unlike the other enums, so the lowercase spelling
    // misses.
    EXPECT_EQ(fromRawValue<MemoryStats::Pressure>(u"Warning"), MemoryStats::Pressure::warning);
    EXPECT_EQ(fromRawValue<MemoryStats::Pressure>(u"warning"), std::nullopt);
    EXPECT_EQ(fromRawValue<Metric>(u"CPU"), std::nullopt);
    EXPECT_EQ(fromRawValue<PeripheralBattery::Kind>(u"Mouse"), std::nullopt);
}

TEST(Model, CasesKeepTheirDeclaredOrder)
{
    QStringList metrics;
    for (Metric m : allCases<Metric>()) metrics << rawValue(m);
    // allCases yields cases in declared order, so inserting a case in the middle changes these
    // strings.
    EXPECT_EQ(metrics.join(u','), u"cpu,memory,disk,network,gpu,energy");

    QStringList pages;
    for (SidebarItem item : allCases<SidebarItem>()) pages << rawValue(item);
    EXPECT_EQ(pages.join(u','), u"overview,cpu,memory,disk,network,gpu,energy,storage,aiUsage,"
                                u"devServers,sound,sensors,startup,alerts");
}

TEST(Model, SidebarPagesMapToTheirMetricTitleAndLook)
{
    EXPECT_EQ(metric(SidebarItem::energy), Metric::energy);
    EXPECT_EQ(title(SidebarItem::energy), u"Battery");
    EXPECT_EQ(title(Metric::energy), u"Energy");
    EXPECT_EQ(title(Metric::cpu), u"CPU");
    EXPECT_EQ(colorName(SidebarItem::aiUsage), colorName(SidebarItem::memory));
    EXPECT_EQ(symbol(SidebarItem::devServers), u"chevron.left.forwardslash.chevron.right");
    // Only the six metric pages map to a Metric; overview and the other pages give nullopt.
    int withMetric = 0;
    for (SidebarItem item : allCases<SidebarItem>()) {
        if (auto m = metric(item)) {
            ++withMetric;
            EXPECT_EQ(rawValue(*m), rawValue(item)); // the six metric pages share the raw value
        }
    }
    EXPECT_EQ(withMetric, 6);
    EXPECT_EQ(metric(SidebarItem::overview), std::nullopt);
}

TEST(Model, EmptySnapshotIsOnExternalPowerWithNothingSampled)
{
    // The default constructor stamps the snapshot with the current time, so its date is at or
    // after this reading.
    const Date before = Clock::system().now();
    const SystemSnapshot s;
    EXPECT_GE(s.date, before);
    EXPECT_TRUE(s.battery.onAC);
    EXPECT_FALSE(s.battery.present);
    EXPECT_FALSE(s.battery.isCharging);
    EXPECT_EQ(s.battery.minutesRemaining, std::nullopt);
    EXPECT_EQ(s.network.interface, u"\u2013");
    EXPECT_EQ(s.gpu.name, u"GPU");
    EXPECT_EQ(s.memory.pressure, MemoryStats::Pressure::normal);
    EXPECT_TRUE(s.cpu.perCore.isEmpty() && s.disk.volumes.isEmpty() && s.apps.isEmpty());
    // Nothing sampled: the GPU and the power draw are unmeasured, not 0.
    for (Metric m : allCases<Metric>()) {
        if (m == Metric::gpu || m == Metric::energy) EXPECT_TRUE(std::isnan(s.value(m))) << rawValue(m).toStdString();
        else EXPECT_EQ(s.value(m), 0) << rawValue(m).toStdString();
    }
    // empty() takes the date explicitly, so tests can build snapshots with a fixed date instead of
    // the clock's.
    EXPECT_EQ(SystemSnapshot::empty(Date{42}).date, Date{42});
}

TEST(Model, SnapshotValueOfEachMetric)
{
    SystemSnapshot s = SystemSnapshot::empty(Date{});
    s.cpu.total = 37.5;
    s.memory = {.total = 100, .app = 10, .wired = 20, .compressed = 5, .cached = 40, .free = 25};
    s.disk.readRate = 1;
    s.disk.writeRate = 2;
    s.network.inRate = 3;
    s.network.outRate = 4;
    s.gpu.utilization = 55;
    // The measured flags are set alongside the figures; in the empty snapshot, where they are not,
    // these two metrics report NaN.
    s.gpu.measured = true;
    s.battery.systemPower = 12.5;
    s.battery.powerMeasured = true;
    EXPECT_EQ(s.value(Metric::cpu), 37.5);
    EXPECT_EQ(s.value(Metric::memory), 35); // cached and free are not used memory
    // Disk and network add both directions: 1 + 2 = 3 and 3 + 4 = 7.
    EXPECT_EQ(s.value(Metric::disk), 3);
    EXPECT_EQ(s.value(Metric::network), 7);
    EXPECT_EQ(s.value(Metric::gpu), 55);
    EXPECT_EQ(s.value(Metric::energy), 12.5);
}

TEST(Model, FiguresOfAppsAndProcessesPerMetric)
{
    // With four cores the CPU figure is divided by 4: process a's 150 becomes 37.5, and the app's
    // 150 + 50 = 200 becomes 50.
    PinnedCores cores(4);
    ProcessUsage a = process(1, 100);
    a.cpu = 150;
    a.diskRead = 1;
    a.diskWrite = 2;
    a.netIn = 3;
    a.netOut = 4;
    a.power = 5;
    ProcessUsage b = process(2, 300);
    b.cpu = 50;
    b.diskWrite = 10;
    b.netIn = 20;
    b.power = 0.5;
    const AppUsage both = app("proc:x", {a, b});
    const AppUsage none = app("proc:none", {});

    struct Case { Metric metric; double app; double process; };
    // App figures add their processes: memory 100 + 300 = 400, disk 1 + 2 + 10 = 13, network 3 + 4
    // + 20 = 27, energy 5 + 0.5 = 5.5; GPU is 0 for both.
    for (const Case& c : {Case{Metric::cpu, 50, 37.5}, Case{Metric::memory, 400, 100},
                          Case{Metric::disk, 13, 3}, Case{Metric::network, 27, 7},
                          Case{Metric::gpu, 0, 0}, Case{Metric::energy, 5.5, 5}}) {
        SCOPED_TRACE(rawValue(c.metric).toStdString());
        EXPECT_DOUBLE_EQ(both.value(c.metric), c.app);
        EXPECT_DOUBLE_EQ(a.value(c.metric), c.process);
        // An app with no processes reports 0 for every metric, GPU and energy included, not NaN.
        EXPECT_EQ(none.value(c.metric), 0);
    }
}

TEST(Model, MemoryOrderIsStableAndSaturates)
{
    QList<AppUsage> apps = {app("a", {process(1, 10)}), app("b", {process(2, 30)}),
                            app("c", {process(3, 5), process(4, 5)}), app("d", {}),
                            app("e", {process(5, 30)})};
    // Footprints are a 10, b 30, c 5 + 5 = 10, d 0 and e 30: larger ones come first, and equal
    // ones (b and e, a and c) keep their input order.
    sortByMemory(apps);
    QStringList order;
    for (const AppUsage& a : apps) order << a.id;
    EXPECT_EQ(order.join(u','), u"b,e,a,c,d");
    // The comparison is strict: b and e both hold 30, so neither precedes the other.
    EXPECT_FALSE(precedesInMemoryOrder(apps[0], apps[1]));
    EXPECT_TRUE(precedesInMemoryOrder(apps[1], apps[2]));

    // Footprints from a confused reader must not wrap around to a tiny total.
    const AppUsage huge = app("h", {process(1, ~quint64{0} - 1), process(2, 5)});
    // (max - 1) + 5 clamps at the largest quint64 instead of wrapping to 3.
    EXPECT_EQ(huge.memory(), ~quint64{0});
}

TEST(Model, CpuCoresIsPinnableAndNeverZero)
{
    EXPECT_GE(cpuCores(), 1);
    {
        PinnedCores cores(3);
        EXPECT_EQ(cpuCores(), 3);
    }
    // A negative pin is not taken as the count; cpuCores still gives at least 1.
    setCpuCoresForTesting(-2);
    EXPECT_GE(cpuCores(), 1);
}

TEST(Model, EqualityAndHashingFollowAllFields)
{
    ProcessUsage p = process(7, 1);
    p.ports = {80, 443};
    ProcessUsage reordered = p;
    reordered.ports = {443, 80};
    // Port lists compare in order, so the same ports in another order make a different process.
    EXPECT_NE(p, reordered);

    ProcessUsage zero = process(7, 1);
    ProcessUsage negativeZero = zero;
    negativeZero.cpu = -0.0;
    // -0.0 compares equal to 0.0 and must hash alike, or equal processes could land in different
    // hash buckets.
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));

    const QSet<TemperatureReading> readings = {{u"CPU"_qs, 50}, {u"CPU"_qs, 50}, {u"CPU"_qs, 51}};
    // The two equal readings collapse into one set entry.
    EXPECT_EQ(readings.size(), 2);
    EXPECT_EQ((PeripheralBattery{u"Mouse"_qs, 50, PeripheralBattery::Kind::mouse}),
              (PeripheralBattery{u"Mouse"_qs, 50, PeripheralBattery::Kind::mouse}));
    // A volume's id is its mount path, not its name.
    EXPECT_EQ((VolumeInfo{u"Data"_qs, u"/data"_qs, 10, 5}).id(), u"/data");
}

/*
 * Tests each Linux machine reader against fixture trees that mirror /proc and /sys under a chosen
 * root, and against scratch trees written per test. Readers take the root in their constructor.
 * Tests that rewrite files between calls check that new contents, new devices and removed devices
 * are seen on the next call. A missing root such as /nonexistent must give empty lists, default
 * facts or std::nullopt. The GPU part also checks pciDeviceName, which looks up a vendor and
 * device pair in the text of an id table.
 */
#include "platform/linux/kernelfiles/SysFiles.h"
#include "platform/linux/machine/LinuxCpuReader.h"
#include "platform/linux/machine/LinuxGpuReader.h"
#include "platform/linux/machine/LinuxMemoryReader.h"
#include "platform/linux/machine/LinuxNetworkReader.h"
#include "platform/linux/machine/LinuxStorageReader.h"
#include "tests/support/FixtureTree.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(LinuxCpuReader, ReadsTicksLoadBrandAndCoreKinds)
{
    LinuxCpuReader laptop(machineFixture("laptop"));
    const auto ticks = laptop.processorTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 4);
    // system = system + irq + softirq, idle = idle + iowait; steal is not counted anywhere.
    EXPECT_EQ(ticks->at(0), (CpuTicks{1000, 230, 7600, 25}));
    EXPECT_EQ(ticks->at(1), (CpuTicks{1000, 275, 7650, 25}));
    EXPECT_EQ(laptop.loadAverage(), 1.25);
    EXPECT_EQ(laptop.brandString(), "Example(R) Core(TM) i7-1260P");
    EXPECT_EQ(laptop.coreCounts(), (CoreCounts{8, 4}));

    // Capacities tell big and little cores apart; uniform or unknown machines give 0/0.
    EXPECT_EQ(LinuxCpuReader(machineFixture("desktop")).coreCounts(), (CoreCounts{2, 4}));
    LinuxCpuReader bare(machineFixture("stat-pair/first"));
    // Each missing fact keeps its own empty form: zero core counts, std::nullopt for the load and
    // an empty string for the brand.
    EXPECT_EQ(bare.coreCounts(), CoreCounts{});
    EXPECT_FALSE(bare.loadAverage());
    EXPECT_EQ(bare.brandString(), "");
    EXPECT_FALSE(LinuxCpuReader("/nonexistent").processorTicks());
}

TEST(LinuxCpuReader, CountersWrapAt32BitsButNeverStepBack)
{
    ScratchTree tree;
    LinuxCpuReader reader(tree.root());
    // Copies a fixture's proc/stat into the scratch tree, so one reader sees the counters change
    // between two calls.
    auto copyStat = [&](const char* pair) {
        tree.write("proc/stat", *SysFiles::read(machineFixture(pair) + "/proc/stat"));
    };
    copyStat("stat-pair/first");
    const CpuTicks first = reader.processorTicks()->at(0);
    // user passed 2^32; idle + iowait went from 1050 down to 1041.
    copyStat("stat-pair/second");
    const CpuTicks second = reader.processorTicks()->at(0);
    // The difference is taken modulo 2^32, so a user counter that passed 2^32 still shows the 10
    // ticks that went by.
    EXPECT_EQ(uint32_t(second.user - first.user), 10u);
    EXPECT_EQ(second.system - first.system, 10u);
    // idle + iowait fell from 1050 to 1041, and the reader keeps the earlier total rather than
    // report a smaller one.
    EXPECT_EQ(second.idle, first.idle);
}

TEST(SysFiles, CpuListsAndNumbers)
{
    // Both ends of a range count: 0-3 is 4 processors and 8-11 is 4 more, 8 in all. A trailing
    // newline is accepted.
    EXPECT_EQ(SysFiles::countCpuList("0-3,8-11\n"), 8);
    EXPECT_EQ(SysFiles::countCpuList("5"), 1);
    // A reversed range or non-numeric ends give std::nullopt rather than a count.
    EXPECT_FALSE(SysFiles::countCpuList("3-1"));
    EXPECT_FALSE(SysFiles::countCpuList("a-b"));
    // parseInteger allows surrounding blanks and a sign; parseUnsigned refuses a minus sign or a
    // trailing unit.
    EXPECT_EQ(SysFiles::parseInteger(" -42\n"), -42);
    EXPECT_FALSE(SysFiles::parseUnsigned("-1"));
    EXPECT_FALSE(SysFiles::parseUnsigned("12kB"));
}

TEST(LinuxMemoryReader, MapsMeminfoToFactsInBytes)
{
    // meminfo counts in KiB while MemoryFacts holds bytes, so every expected figure is the kB
    // number times 1024.
    constexpr uint64_t k = 1024;
    MemoryFacts laptop;
    laptop.total = 16'000'000 * k;
    laptop.available = 8'000'000 * k;
    laptop.anonymous = 4'000'000 * k;
    laptop.fileCache = 5'300'000 * k; // file pages + reclaimable slab
    laptop.kernel = 350'000 * k;      // unevictable, unreclaimable slab, stacks, page tables
    // 22,048 KiB is Zswap's 20,000 plus the 2,048 KiB held by zram.
    laptop.compressed = 22'048 * k;   // Zswap + zram's 2 MiB
    laptop.swapUsed = 1'000'000 * k;
    laptop.pressure = MemoryPressure::warning;
    EXPECT_EQ(LinuxMemoryReader(machineFixture("laptop")).memoryFacts(), laptop);

    // No MemAvailable, no kernel lines, no pressure stall information.
    MemoryFacts desktop;
    desktop.total = 8'000'000 * k;
    desktop.anonymous = 1'500'000 * k;
    desktop.fileCache = 700'000 * k;
    // Only swapUsed is set explicitly; available, kernel, compressed and pressure keep their empty
    // defaults.
    desktop.swapUsed = 0;
    EXPECT_EQ(LinuxMemoryReader(machineFixture("desktop")).memoryFacts(), desktop);

    // An unreadable root gives default-constructed MemoryFacts.
    EXPECT_EQ(LinuxMemoryReader("/nonexistent").memoryFacts(), MemoryFacts{});
}

TEST(LinuxMemoryReader, ZramDevicesThatComeAndGoCountFromTheNextRead)
{
    ScratchTree tree;
    tree.write("proc/meminfo", "MemTotal: 1000000 kB\nMemAvailable: 500000 kB\nZswap: 10 kB\n");
    tree.makeDirectory("sys/block/sda");
    // The third mm_stat column is the figure that changes the compressed total here; the other
    // columns are filler.
    const auto mmStat = [&](const char* device, const char* usedBytes) {
        tree.write(QStringLiteral("sys/block/%1/mm_stat").arg(QLatin1String(device)),
                   QByteArray("   4096    2048 ") + usedBytes + "        0  1048576        0        0\n");
    };
    LinuxMemoryReader reader(tree.root());
    // In KiB.
    const auto compressed = [&] { return reader.memoryFacts().compressed / 1024; };
    EXPECT_EQ(compressed(), 10u); // no zram device yet

    mmStat("zram0", "2097152");
    EXPECT_EQ(compressed(), 10u + 2048);
    mmStat("zram1", "1048576");
    // zram0 now holds 4,194,304 bytes (4,096 KiB) and zram1 adds 1,048,576 (1,024 KiB).
    mmStat("zram0", "4194304"); // read afresh each time
    EXPECT_EQ(compressed(), 10u + 4096 + 1024);
    QDir(tree.root() + QStringLiteral("/sys/block/zram0")).removeRecursively();
    EXPECT_EQ(compressed(), 10u + 1024);
    // With sys/block gone only Zswap is left; the folder coming back later must be noticed again.
    QDir(tree.root() + QStringLiteral("/sys/block")).removeRecursively();
    EXPECT_EQ(compressed(), 10u);
    mmStat("zram2", "1024"); // the folder made again
    // 1,024 bytes add 1 KiB.
    EXPECT_EQ(compressed(), 10u + 1);
}

TEST(LinuxMemoryReader, PressureFromStallsElseFromAvailableMemory)
{
    // Each case gets a fresh tree with MemTotal of 1000 kB. Stall figures decide the level even
    // with 900 kB available. Without them, MemAvailable of 100 kB (10%) is normal, 99 is warning
    // and 49 is critical. With neither file there is no pressure value.
    const struct {
        const char* psi;          // nullptr: no pressure stall information
        const char* available;    // nullptr: no MemAvailable line
        std::optional<MemoryPressure> expected;
    } cases[] = {
        {"some avg10=0.00 avg60=0 avg300=0 total=0\nfull avg10=0.00 avg60=0 avg300=0 total=0\n", "100",
         MemoryPressure::normal},
        {"some avg10=10.00 avg60=0 avg300=0 total=0\nfull avg10=9.99 avg60=0 avg300=0 total=0\n", "900",
         MemoryPressure::warning},
        {"some avg10=40.00 avg60=0 avg300=0 total=0\nfull avg10=10.00 avg60=0 avg300=0 total=0\n", "900",
         MemoryPressure::critical},
        {nullptr, "49", MemoryPressure::critical},
        {nullptr, "99", MemoryPressure::warning},
        {nullptr, "100", MemoryPressure::normal},
        {nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        ScratchTree tree;
        QByteArray meminfo = "MemTotal: 1000 kB\n";
        if (c.available) meminfo += QByteArray("MemAvailable: ") + c.available + " kB\n";
        tree.write("proc/meminfo", meminfo);
        if (c.psi) tree.write("proc/pressure/memory", c.psi);
        // On failure the stall text, or else the available figure, names the case.
        EXPECT_EQ(LinuxMemoryReader(tree.root()).memoryFacts().pressure, c.expected) << (c.psi ? c.psi : c.available);
    }
}

// The one disk's id packs major 259 into the upper 32 bits and minor 0 into the lower. Its two
// counters are 2000 and 4000 sectors of 512 bytes, given in bytes.
TEST(LinuxStorageReader, CountsWholeDisksOnly)
{
    // Partitions, loop, zram and device-mapper devices, and disks without a device, are left out.
    EXPECT_EQ(LinuxStorageReader(machineFixture("laptop")).diskCounters(),
              (QList<DiskCounters>{{(259ull << 32) | 0, 2000u * 512, 4000u * 512}}));
    EXPECT_TRUE(LinuxStorageReader("/nonexistent").diskCounters().isEmpty());
}

TEST(LinuxStorageReader, ListsBlockMountsRootFirstOncePerDevice)
{
    const auto volumes = LinuxStorageReader(machineFixture("laptop")).mountedVolumes();
    ASSERT_TRUE(volumes);
    QStringList paths;
    // Paths are collected in the order the reader returns them, which the next check pins.
    for (const MountedVolume& volume : *volumes) paths.append(volume.path);
    // The bind mount of /home's device is dropped; proc and tmpfs are no volumes.
    EXPECT_EQ(paths, (QStringList{"/", "/home", "/boot/efi", "/media/Data Disk", "/mnt/missing"}));

    // The root volume's name is found by following the mapper device, while /home gets no name at
    // all.
    EXPECT_EQ(volumes->at(0).name, "root"); // through /dev/mapper/root → dm-0
    EXPECT_FALSE(volumes->at(1).name);
    EXPECT_TRUE(volumes->at(2).hidden);
    // The label's escapes are undone, and the volume is not hidden the way /boot/efi is.
    EXPECT_EQ(volumes->at(3).name, "Data Disk");
    EXPECT_FALSE(volumes->at(3).hidden);
    EXPECT_TRUE(volumes->at(0).totalCapacity.value_or(0) > 0);
    EXPECT_FALSE(volumes->at(4).totalCapacity); // mount point not there: size unknown

    EXPECT_FALSE(LinuxStorageReader("/nonexistent").mountedVolumes());
}

TEST(LinuxStorageReader, UnescapesMountAndLabelNames)
{
    // Mount fields use three-digit octal escapes: \040 is a space and \011 a tab. An incomplete
    // escape such as \04 stays as written.
    EXPECT_EQ(LinuxStorageReader::unescapeMountField("/media/My\\040Disk\\011x"), "/media/My Disk\tx");
    EXPECT_EQ(LinuxStorageReader::unescapeMountField("trailing\\04"), "trailing\\04");
    EXPECT_EQ(LinuxStorageReader::unescapeLabel("Data\\x20Disk"), "Data Disk");
    // Label escapes are \x plus two hex digits. The bytes are decoded as UTF-8, so \xc3\xa9
    // becomes é, and an invalid pair stays as written.
    EXPECT_EQ(LinuxStorageReader::unescapeLabel("caf\\xc3\\xa9"), QString::fromUtf8("caf\u00e9"));
    EXPECT_EQ(LinuxStorageReader::unescapeLabel("odd\\xZZ"), "odd\\xZZ");
}

TEST(LinuxNetworkReader, CountersInIndexOrderWithDisplayNames)
{
    LinuxNetworkReader reader(machineFixture("laptop"));
    const QList<InterfaceCounters> counters = reader.interfaceCounters();
    QStringList names;
    for (const InterfaceCounters& entry : counters) names.append(entry.name);
    // Order follows interface index, not the file's line order. All interfaces are listed,
    // including ones that isCountedInterface rejects, such as lo and tun0.
    EXPECT_EQ(names, (QStringList{"lo", "enx00e04c680001", "wlp0s20f3", "wwan0", "tun0"}));
    EXPECT_EQ(counters[2], (InterfaceCounters{"wlp0s20f3", 9'000'000, 1'000'000}));

    // Only the wired, wireless and cellular interfaces get a display name; lo and tun0 get none.
    const QList<std::pair<QString, QString>> expected{
        {"enx00e04c680001", "Ethernet"}, {"wlp0s20f3", "Wi-Fi"}, {"wwan0", "Cellular"}};
    EXPECT_EQ(reader.interfaceDisplayNames(), expected);

    // Names of physical interfaces count. Loopback, tunnels, WireGuard, Docker, bridges, libvirt
    // and veth pairs do not.
    for (const char* counted : {"eth0", "enp3s0", "wlan0", "wlp2s0", "wwan0"}) EXPECT_TRUE(reader.isCountedInterface(QString(counted))) << counted;
    for (const char* ignored : {"lo", "tun0", "wg0", "docker0", "br-1", "virbr0", "veth12"})
        EXPECT_FALSE(reader.isCountedInterface(QString(ignored))) << ignored;

    EXPECT_TRUE(LinuxNetworkReader("/nonexistent").interfaceCounters().isEmpty());
}

TEST(LinuxNetworkReader, OrderFollowsInterfacesThatComeAndGo)
{
    ScratchTree tree;
    auto names = [&](LinuxNetworkReader& reader) {
        QStringList result;
        for (const InterfaceCounters& entry : reader.interfaceCounters()) result.append(entry.name);
        return result;
    };
    const QByteArray header = "Inter-| Receive | Transmit\n face |bytes packets|bytes packets\n";
    // One proc/net/dev line with sixteen zero counters, after the two header lines the file always
    // starts with.
    const QByteArray zeros = ": 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    tree.write("sys/class/net/eth0/ifindex", "2\n");
    tree.write("sys/class/net/wlan0/ifindex", "3\n");
    // wlan0 comes first in proc/net/dev, but eth0 has the lower ifindex, 2, so it is listed first.
    tree.write("proc/net/dev", header + "wlan0" + zeros + "eth0" + zeros);
    LinuxNetworkReader reader(tree.root());
    EXPECT_EQ(names(reader), (QStringList{"eth0", "wlan0"}));

    tree.write("sys/class/net/usb0/ifindex", "1\n");
    tree.write("proc/net/dev", header + "wlan0" + zeros + "usb0" + zeros + "eth0" + zeros);
    // usb0, with index 1, moves to the front. Once proc/net/dev lists only eth0, the others drop
    // out even though their ifindex files remain.
    EXPECT_EQ(names(reader), (QStringList{"usb0", "eth0", "wlan0"}));
    tree.write("proc/net/dev", header + "eth0" + zeros);
    EXPECT_EQ(names(reader), QStringList{"eth0"});
}

TEST(LinuxGpuReader, ReadsAmdgpuCardsAndNothingElse)
{
    // The connector entry card0-eDP-1 is no card.
    EXPECT_EQ(LinuxGpuReader(machineFixture("laptop")).accelerators(), (QList<AcceleratorFacts>{{37, 500'000'000}}));
    EXPECT_TRUE(LinuxGpuReader(machineFixture("desktop")).accelerators().isEmpty());
}

TEST(LinuxGpuReader, NamesTheFirstCardFromTheIdTableElseItsDriver)
{
    // Vendor lines start in column zero, device lines with one tab and subsystem lines with two. A
    // device is only looked up under its own vendor, which is why 10de with 1002 finds "Not this
    // one".
    const QByteArray table = "# comment\n"
                             "10de  Other Vendor\n"
                             "\t1002  Not this one\n"
                             "1002  Example Graphics\n"
                             "\t1001  Example R1\n"
                             "\t\t1002 1001  A subsystem\n"
                             "\t73bf  Example Navi [RX 6800]\n";
    EXPECT_EQ(pciDeviceName(table, "1002", "73bf"), "Example Navi [RX 6800]");
    EXPECT_EQ(pciDeviceName(table, "10de", "1002"), "Not this one");
    EXPECT_EQ(pciDeviceName(table, "1002", "1002"), std::nullopt); // a subsystem line is no device
    // Ids must match in full: 73b does not match 73bf.
    EXPECT_EQ(pciDeviceName(table, "1002", "73b"), std::nullopt);

    ScratchTree tree;
    EXPECT_EQ(LinuxGpuReader(tree.root()).deviceName(), std::nullopt); // no card at all
    // card0-DP-1 is a connector folder and is passed over. card1 is the card, and its vendor and
    // device files carry a 0x prefix.
    tree.makeDirectory("sys/class/drm/card0-DP-1");
    tree.write("sys/class/drm/card1/device/vendor", "0x1002\n");
    tree.write("sys/class/drm/card1/device/device", "0x73bf\n");
    tree.makeDirectory("sys/bus/pci/drivers/amdgpu");
    // The driver link's target folder, amdgpu, is the name used when no id table is found.
    ASSERT_TRUE(QFile::link(tree.root() + "/sys/bus/pci/drivers/amdgpu", tree.root() + "/sys/class/drm/card1/device/driver"));
    EXPECT_EQ(LinuxGpuReader(tree.root()).deviceName(), "amdgpu"); // no id table on this system
    tree.write("usr/share/hwdata/pci.ids", table);
    EXPECT_EQ(LinuxGpuReader(tree.root()).deviceName(), "Example Navi [RX 6800]");
    // With neither an id table entry nor a driver, the fixed name GPU is used.
    EXPECT_EQ(LinuxGpuReader(machineFixture("desktop")).deviceName(), "GPU"); // neither ids nor driver
}

} // namespace
} // namespace orvalis

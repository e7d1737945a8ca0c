/*
 * Reads byte counters and display names for network interfaces. interfaceCounters parses the kept
 * /proc/net/dev text into one entry per name, then reorders the entries by ifindex. That order is
 * cached in lastNames_ and lastOrder_ and worked out again only when the list of names differs
 * from the previous call. interfaceDisplayNames walks /sys/class/net, labels Wi-Fi, cellular and
 * wired links from sysfs clues, and also sorts them by ifindex.
 */
#include "platform/linux/machine/LinuxNetworkReader.h"

#include "platform/linux/kernelfiles/SysFiles.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <limits>
#include <numeric>

namespace orvalis {

namespace {

// The sysfs type value of Ethernet-class links (ARPHRD_ETHER).
constexpr int64_t arphrdEther = 1;

// Rejects names that would point interfacePath at another directory, such as ".." or a name with a
// slash.
bool isSafeName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/');
}

bool isWwan(QByteArrayView uevent)
{
    bool found = false;
    // Each line is compared whole, so DEVTYPE=wwan must stand on its own line; once found, the
    // flag stays set.
    SysFiles::forEachLine(uevent, [&](QByteArrayView line) { found = found || line == "DEVTYPE=wwan"; });
    return found;
}

} // namespace

LinuxNetworkReader::LinuxNetworkReader(QString root)
    : root_(std::move(root)), counters_(root_ + QLatin1String("/proc/net/dev"))
{
}

QString LinuxNetworkReader::interfacePath(const QString& name, const char* file) const
{
    return root_ + QLatin1String("/sys/class/net/") + name + QLatin1Char('/') + QLatin1String(file);
}

std::optional<int64_t> LinuxNetworkReader::interfaceIndex(const QString& name) const
{
    return SysFiles::readInteger(interfacePath(name, "ifindex"));
}

QList<InterfaceCounters> LinuxNetworkReader::interfaceCounters()
{
    QList<InterfaceCounters> counters;
    const std::optional<QByteArrayView> text = counters_.read();
    if (!text) return counters;
    SysFiles::forEachLine(*text, [&](QByteArrayView line) {
        // "  eth0: rxBytes rxPackets errs drop fifo frame compressed multicast txBytes ..."
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, such as the header lines, are skipped.
        if (colon <= 0) return;
        const QList<QByteArrayView> parts = SysFiles::fields(line.sliced(colon + 1));
        const QList<QByteArrayView> nameParts = SysFiles::fields(line.first(colon));
        // Needs at least nine fields after the colon, the ninth being transmitted bytes, and
        // exactly one word before it.
        if (parts.size() < 9 || nameParts.size() != 1) return;
        const auto in = SysFiles::parseUnsigned(parts[0]);
        const auto out = SysFiles::parseUnsigned(parts[8]);
        if (!in || !out) return;
        const QString name = QFile::decodeName(nameParts.first().toByteArray());
        // A repeated name replaces the earlier counters, which keeps names unique for the order
        // cache.
        for (InterfaceCounters& existing : counters) {
            if (existing.name != name) continue;
            existing.inBytes = *in;
            existing.outBytes = *out;
            return;
        }
        counters.append({name, *in, *out});
    });

    // The kernel numbers interfaces as they appear; names without an index keep their place
    // after the numbered ones. The indexes are read again only when the interfaces change.
    QStringList names;
    names.reserve(counters.size());
    for (const InterfaceCounters& entry : counters) names.append(entry.name);
    // Names are compared in listing order, so a reordered /proc/net/dev also triggers a new sort.
    if (names != lastNames_) {
        QList<int64_t> indexes;
        for (const QString& name : names)
            indexes.append(isSafeName(name) ? interfaceIndex(name).value_or(std::numeric_limits<int64_t>::max())
                                            : std::numeric_limits<int64_t>::max());
        lastOrder_.resize(counters.size());
        std::iota(lastOrder_.begin(), lastOrder_.end(), 0);
        // stable_sort keeps file order among equal indexes. For example, indexes {3, max, 1} give
        // the order {2, 0, 1}.
        std::stable_sort(lastOrder_.begin(), lastOrder_.end(),
                         [&](qsizetype a, qsizetype b) { return indexes[a] < indexes[b]; });
        lastNames_ = std::move(names);
    }
    QList<InterfaceCounters> sorted;
    sorted.reserve(counters.size());
    // lastOrder_ holds positions into this call's list; they fit because the names either match
    // the previous call's or were just sorted.
    for (qsizetype i : lastOrder_) sorted.append(counters[i]);
    return sorted;
}

bool LinuxNetworkReader::isCountedInterface(QStringView name) const
{
    // Judged by the name's prefix alone, so lo, br*, veth* and tunnel links are not counted.
    return name.startsWith(u"en") || name.startsWith(u"eth") || name.startsWith(u"wl") || name.startsWith(u"ww");
}

QList<std::pair<QString, QString>> LinuxNetworkReader::interfaceDisplayNames()
{
    QList<std::pair<int64_t, std::pair<QString, QString>>> named;
    for (const QString& name : SysFiles::entries(root_ + QLatin1String("/sys/class/net"))) {
        if (!isSafeName(name)) continue;
        QString display;
        // The checks run in this order, so a wireless link that is also Ethernet-typed is called
        // Wi-Fi.
        if (SysFiles::isDirectory(interfacePath(name, "wireless")) || SysFiles::exists(interfacePath(name, "phy80211"))) {
            display = QCoreApplication::translate("NetworkInterface", "Wi-Fi");
        } else if (isWwan(SysFiles::read(interfacePath(name, "uevent")).value_or(QByteArray()))) {
            display = QCoreApplication::translate("NetworkInterface", "Cellular");
        } else if (SysFiles::readInteger(interfacePath(name, "type")) == arphrdEther
                   && SysFiles::exists(interfacePath(name, "device"))) {
            display = QCoreApplication::translate("NetworkInterface", "Ethernet");
        }
        // Interfaces that match none of the three are left out.
        if (!display.isEmpty())
            named.append({interfaceIndex(name).value_or(std::numeric_limits<int64_t>::max()), {name, display}});
    }
    // Sorted by ifindex; interfaces without a readable index keep their directory order at the
    // end.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<std::pair<QString, QString>> result;
    for (const auto& entry : named) result.append(entry.second);
    return result;
}

} // namespace orvalis

#pragma once

#include "platform/MachineSources.h"
#include "platform/linux/kernelfiles/KeptFile.h"

#include <QStringList>

namespace orvalis {

// Interface counters from /proc/net/dev under `root`, put in ifindex order from
// /sys/class/net. Counted interfaces are the ones carrying the machine's own traffic by their
// predictable names: en* and eth* (wired), wl* (wireless), ww* (cellular). Display names come
// from sysfs: a wireless directory or phy80211 link is Wi-Fi, DEVTYPE=wwan is Cellular, and an
// Ethernet-type link with a device behind it is Ethernet.
class LinuxNetworkReader final : public NetworkSource {
public:
    explicit LinuxNetworkReader(QString root = QStringLiteral("/"));

    QList<InterfaceCounters> interfaceCounters() override;
    bool isCountedInterface(QStringView name) const override;
    QList<std::pair<QString, QString>> interfaceDisplayNames() override;

private:
    QString interfacePath(const QString& name, const char* file) const;
    std::optional<int64_t> interfaceIndex(const QString& name) const;
    QString root_;
    KeptFile counters_;
    // The order of the previous listing, reused while the same interfaces are listed.
    QStringList lastNames_;
    QList<qsizetype> lastOrder_;
};

} // namespace orvalis

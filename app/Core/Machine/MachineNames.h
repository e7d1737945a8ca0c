#pragma once

#include "platform/MachineSources.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace orvalis {

// The machine's names that never change while the app runs: the processor's brand and the
// display names of the network interfaces. Each is read from its source on first use, exactly
// once even when two threads ask first at the same time, and never refreshed; interfaces that
// appear later are shown by their own name alone.
class MachineNames {
public:
    MachineNames(CpuSource& cpu, NetworkSource& network);
    MachineNames(const MachineNames&) = delete;
    MachineNames& operator=(const MachineNames&) = delete;

    // The processor's brand text; empty when unknown.
    const QString& chipName();
    // Interface name → display name; the first listing of a name wins.
    const QHash<QString, QString>& interfaceNames();

private:
    CpuSource& cpu_;
    NetworkSource& network_;
    std::once_flag chipOnce_;
    std::once_flag interfacesOnce_;
    QString chipName_;
    QHash<QString, QString> interfaceNames_;
};

} // namespace orvalis

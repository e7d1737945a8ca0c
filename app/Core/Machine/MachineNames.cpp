/*
 * Reads the processor brand and the interface display-name table from their sources on the first
 * request for each, under separate once-flags, and after that returns only the stored copies.
 */
#include "app/Core/Machine/MachineNames.h"

namespace orvalis {

MachineNames::MachineNames(CpuSource& cpu, NetworkSource& network) : cpu_(cpu), network_(network) {}

const QString& MachineNames::chipName()
{
    std::call_once(chipOnce_, [this] { chipName_ = cpu_.brandString(); });
    return chipName_;
}

const QHash<QString, QString>& MachineNames::interfaceNames()
{
    std::call_once(interfacesOnce_, [this] {
        for (const auto& [name, displayName] : network_.interfaceDisplayNames()) {
            // Blank names and blank display names are skipped, and a repeated interface keeps the
            // display name it was first listed with.
            if (name.isEmpty() || displayName.isEmpty() || interfaceNames_.contains(name)) continue;
            interfaceNames_.insert(name, displayName);
        }
    });
    return interfaceNames_;
}

} // namespace orvalis

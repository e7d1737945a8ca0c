#include "platform/fake/machine/FakeMachine.h"

#include <thread>

namespace orvalis {

QString FakeMachine::brandString()
{
    ++brandReads;
    // Widen the window in which a second first reader could slip in.
    std::this_thread::yield();
    return brand;
}

QList<std::pair<QString, QString>> FakeMachine::interfaceDisplayNames()
{
    ++displayNameReads;
    std::this_thread::yield();
    return displayNames;
}

std::optional<QList<MountedVolume>> FakeMachine::mountedVolumes()
{
    ++volumeReads;
    return volumes;
}

bool FakeMachine::isCountedInterface(QStringView name) const
{
    for (const QString& prefix : countedPrefixes)
        if (name.startsWith(prefix)) return true;
    return false;
}

} // namespace orvalis

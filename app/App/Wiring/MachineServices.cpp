/*
 * Gives each Linux-backed service a single function-local static instance, built on the first call
 * and returned by reference after that. C++ initialises such statics once, even when first calls
 * come from several threads at the same time. Some services are built from others: the machine
 * names from the CPU and network readers, the desktop settings from the command runner, and the
 * privileged helper from the helper registry and a socket transport.
 */
#include "app/App/Wiring/MachineParts.h"

#include "Helper/Shared/Wire/HelperWire.h"
#include "app/Core/Machine/MachineNames.h"
#include "app/Core/PrivilegedHelper/PrivilegedHelper.h"
#include "platform/linux/command/LinuxCommandRunner.h"
#include "platform/linux/desktop/LinuxDesktopSettings.h"
#include "platform/linux/files/LinuxFileLinks.h"
#include "platform/linux/helperclient/SystemdHelperRegistry.h"
#include "platform/linux/helperclient/UnixHelperConnection.h"
#include "platform/linux/loginitem/XdgAutostartEntry.h"
#include "platform/linux/machine/LinuxCpuReader.h"
#include "platform/linux/machine/LinuxGpuReader.h"
#include "platform/linux/machine/LinuxMemoryReader.h"
#include "platform/linux/machine/LinuxNetworkReader.h"
#include "platform/linux/machine/LinuxPowerReader.h"
#include "platform/linux/machine/LinuxStorageReader.h"
#include "platform/linux/notifications/LinuxNotificationCenter.h"
#include "platform/linux/peripherals/LinuxPeripheralSources.h"
#include "platform/linux/process/LinuxProcessControl.h"
#include "platform/linux/widgetcenter/LinuxWidgetCenter.h"
#include "platform/runtime/Paths.h"

#include <QCoreApplication>
#include <QDBusConnection>

// Each service is made on first use and lives as long as the process: the sampler queue, the
// widget publisher and the Settings window share one of each.

namespace orvalis {

// All six readers are statics, so every MachineSources returned here is built from the same six
// objects.
MachineSources machineSources()
{
    static LinuxCpuReader cpu;
    static LinuxMemoryReader memory;
    static LinuxStorageReader storage;
    static LinuxNetworkReader network;
    static LinuxGpuReader accelerators;
    static LinuxPowerReader power;
    return {cpu, memory, storage, network, accelerators, power};
}

MachineNames& machineNames()
{
    // machineSources() is called twice, but both calls yield the same static readers.
    static MachineNames names(machineSources().cpu, machineSources().network);
    return names;
}

PeripheralSources& machinePeripheralSources()
{
    static LinuxPeripheralSources sources;
    return sources;
}

CommandRunner& machineCommandRunner()
{
    static LinuxCommandRunner runner;
    return runner;
}

QString runMachineCommand(const QString& path, const QStringList& arguments, double timeoutSeconds)
{
    return machineCommandRunner().run(path, arguments, timeoutSeconds);
}

FileLinks& machineFileLinks()
{
    static LinuxFileLinks links;
    return links;
}

ProcessControl& machineProcessControl()
{
    static LinuxProcessControl control;
    return control;
}

NotificationCenter& machineNotifications()
{
    // Notifications and the widget center talk over the session bus; the helper registry uses the
    // system bus.
    static LinuxNotificationCenter center(QDBusConnection::sessionBus());
    return center;
}

WidgetCenter& machineWidgetCenter()
{
    static LinuxWidgetCenter center(LinuxWidgetCenter::registryURL(), QDBusConnection::sessionBus());
    return center;
}

LoginItem& machineLoginItem()
{
    // The entry goes in the autostart folder under the configuration home, named by the app's id
    // and pointing at the running binary.
    static XdgAutostartEntry entry(Paths::configHome() + QStringLiteral("/autostart"),
                                   QStringLiteral("com.tolvanero.Orvalis"), QCoreApplication::applicationFilePath());
    return entry;
}

DesktopSettings& machineDesktopSettings()
{
    // PATH and XDG_CURRENT_DESKTOP are read once, at the first call; changes to the environment
    // after that are not seen.
    static LinuxDesktopSettings settings(qEnvironmentVariable("PATH"), qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                         machineCommandRunner());
    return settings;
}

HelperServiceRegistry& machineHelperRegistry()
{
    static SystemdHelperRegistry registry(QDBusConnection::systemBus());
    return registry;
}

PrivilegedHelper& machinePrivilegedHelper()
{
    // transport is declared first, so it is built before the helper that uses it and, as statics
    // are destroyed in reverse order, destroyed after it.
    static UnixHelperTransport transport{std::string(HelperWire::socketPath)};
    static PrivilegedHelper helper(machineHelperRegistry(), transport, Clock::system());
    return helper;
}

} // namespace orvalis

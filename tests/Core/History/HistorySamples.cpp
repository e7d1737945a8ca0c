/*
 * Builds the apps and machine samples that the history tests record. historyApp wraps one process
 * with pid 100 named after the id and gives the app the upper-cased id as its name, so the store
 * tests expect names such as "PROC:GOOD". historySample fixes every machine figure except the
 * time, processor use and apps.
 */
#include "tests/Core/History/HistorySamples.h"

namespace orvalis::test {

AppUsage historyApp(const QString& id, double cpu, quint64 memory, double diskWrite, double netIn, double power)
{
    ProcessUsage process;
    process.pid = 100;
    process.name = id;
    process.cpu = cpu;
    process.memory = memory;
    process.diskWrite = diskWrite;
    process.netIn = netIn;
    process.power = power;
    AppUsage app;
    app.id = id;
    app.name = id.toUpper();
    app.processes = {process};
    return app;
}

SystemSnapshot historySample(double seconds, double cpu, QList<AppUsage> apps)
{
    SystemSnapshot snapshot = SystemSnapshot::empty(Date::fromSecondsSince1970(seconds));
    snapshot.cpu.total = cpu;
    // The store sums these parts: memory 1000 + 200 + 30 = 1230, disk 500 + 1000 = 1500 and
    // network 100 + 200 = 300, as the store tests expect.
    snapshot.memory.app = 1000;
    snapshot.memory.wired = 200;
    snapshot.memory.compressed = 30;
    snapshot.disk.readRate = 500;
    snapshot.disk.writeRate = 1000;
    snapshot.network.inRate = 100;
    snapshot.network.outRate = 200;
    snapshot.battery.systemPower = 7;
    // Power and GPU are marked measured so they are stored as numbers (the GPU value is left at
    // 0); tests clear these flags to get NULLs.
    snapshot.battery.powerMeasured = true;
    snapshot.gpu.measured = true;
    snapshot.apps = std::move(apps);
    return snapshot;
}

} // namespace orvalis::test

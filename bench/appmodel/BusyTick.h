#pragma once

#include "app/Model/Tick.h"

namespace orvalis::bench {

// A made-up pass of a busy desktop, the same on every run: 500 processes in 125 apps. `load`
// scales the processor figures; two ticks of different load applied in turn move every figure,
// as two real passes do.
inline Tick busyTick(Date date, double load = 1)
{
    Tick tick;
    tick.snapshot = SystemSnapshot::empty(date);
    tick.snapshot.cpu.total = 23.5 * load;
    tick.snapshot.cpu.user = 15.25 * load;
    tick.snapshot.cpu.system = 8.25 * load;
    tick.snapshot.cpu.perCore = QList<double>(16, 20.0 * load);
    tick.snapshot.memory.total = 32ull << 30;
    tick.snapshot.memory.app = 12ull << 30;
    tick.snapshot.memory.wired = 3ull << 30;
    qint32 pid = 1000;
    for (int a = 0; a < 125; ++a) {
        AppUsage app;
        app.id = QStringLiteral("/usr/share/applications/app%1.desktop").arg(a);
        app.name = QStringLiteral("App %1").arg(a);
        app.bundlePath = app.id;
        for (int p = 0; p < 4; ++p) {
            ProcessUsage process;
            process.pid = pid++;
            process.name = QStringLiteral("worker%1").arg(p);
            process.path = QStringLiteral("/usr/lib/app%1/worker%2").arg(a).arg(p);
            // Apps differ in figure, so the lists rank them as they would a real machine's.
            process.cpu = (0.5 * p + 0.01 * a) * load;
            process.memory = quint64(50 + a) << 20;
            app.processes.append(process);
            tick.processes.identities.insert(process.pid, ProcessIdentity{quint64(process.pid) * 1000, process.path});
        }
        tick.processes.runningApplications.append(RunningApplication{app.processes.first().pid, app.id, QString(), 1});
        tick.snapshot.apps.append(app);
    }
    return tick;
}

} // namespace orvalis::bench

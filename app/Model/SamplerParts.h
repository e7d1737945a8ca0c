#pragma once

#include "app/Model/Tick.h"
#include "app/Core/History/HistoryStore.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

namespace orvalis {

// The readers one sampling pass calls, as plain functions so tests can count and script each
// one. All of them run on the sampler queue. A reader left empty is a part this machine does
// not have: its step yields nothing and the tick's field stays absent.
struct SamplerParts {
    // Fills the machine records and date of a fresh snapshot.
    std::function<void(SystemSnapshot&)> sampleSystem;
    // One process pass, given the listening ports of each pid from the last server scan.
    std::function<QList<AppUsage>(const QHash<qint32, QList<int>>& ports)> sampleProcesses;
    // Whether the next process pass looks for the owners of sockets it does not know yet (a
    // search through every process's descriptors); without it their bytes go uncounted.
    std::function<void(bool)> searchSocketOwners;
    // Whether the machine's figures of this pass could lead to an app's network alert.
    std::function<bool(const SystemSnapshot&)> networkAlertPossible;
    // Parent of each process listed in the last process pass.
    std::function<QHash<qint32, qint32>()> parents;
    // Identities and running applications of the last process pass.
    std::function<ProcessHandles()> processHandles;
    // Called from any thread when the app quits: the process pass in flight ends at its next
    // process, and later ones read nothing.
    std::function<void()> abandonPasses;

    std::function<SensorsSnapshot()> readSensors;
    // Listening ports by pid from the last server scan; empty before the first.
    std::function<QHash<qint32, QList<int>>()> portsByPID;
    std::function<QList<DevProject>(const QHash<qint32, ProcessUsage>& processes,
                                    const QHash<qint32, qint32>& parents)>
        scanDevServers;
    std::function<QList<PeripheralBattery>()> readPeripherals;
    std::function<QList<StartupItem>()> scanStartupItems;

    std::function<QList<HealthAlert>(const SystemSnapshot&)> evaluateAlerts;
    std::function<void(HistoryStore&, Date now)> sendWeeklyReportIfDue;

    // Keeps the objects behind the functions alive as long as the parts are. The readers of this
    // machine are chosen by the app's composition root (app/App/Wiring).
    std::shared_ptr<void> owner;
};

} // namespace orvalis

#include "app/Model/Sampler.h"

#include "Helper/Shared/Base/Numeric.h"

#include <QDateTime>
#include <QTimeZone>

namespace orvalis {

namespace {

// Local midnight of the day that contains `now`, in the current time zone.
Date startOfToday(Date now)
{
    const auto milliseconds = integerOr<qint64>(now.secondsSince1970 * 1000.0, 0);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds);
    return Date::fromSecondsSince1970(double(local.date().startOfDay().toSecsSinceEpoch()));
}

} // namespace

Sampler::Sampler(HistoryStore& history, SamplerParts parts) : parts_(std::move(parts)), history_(history) {}

Sampler::~Sampler() = default;

void Sampler::postWatched(bool watched)
{
    queue_.async([this, watched] { isWatched_ = watched; });
}

void Sampler::postLastScore(int score)
{
    // Waking the queue costs more than the rest of applying a pass; the score rarely moves.
    if (postedScore_ == score) return;
    postedScore_ = score;
    queue_.async([this, score] { lastScore_ = score; });
}

void Sampler::abandonPasses()
{
    abandoned_.store(true, std::memory_order_relaxed);
    if (parts_.abandonPasses) parts_.abandonPasses();
}

Tick Sampler::tick()
{
    if (abandoned_.load(std::memory_order_relaxed)) return {};
    SystemSnapshot snapshot;
    if (parts_.sampleSystem) parts_.sampleSystem(snapshot);
    const Date now = snapshot.date;

    // Ports come from the previous server scan, so the very first pass has none.
    if (parts_.sampleProcesses) {
        // The apps' network figures are seen only in a window, or judged by an alert: without
        // either, new sockets are not worth a search of every process's descriptors.
        if (parts_.searchSocketOwners)
            parts_.searchSocketOwners(isWatched_ || (parts_.networkAlertPossible && parts_.networkAlertPossible(snapshot)));
        const auto ports = parts_.portsByPID ? parts_.portsByPID() : QHash<qint32, QList<int>>{};
        snapshot.apps = parts_.sampleProcesses(ports);
        // Cut short: what it read is no whole pass.
        if (abandoned_.load(std::memory_order_relaxed)) return {};
    }

    Tick tick;
    tick.snapshot = std::move(snapshot);
    if (parts_.processHandles) tick.processes = parts_.processHandles();
    const SystemSnapshot& sample = tick.snapshot;

    if (hasElapsed(now, lastSensors_, threshold(sensorsGate))) {
        if (parts_.readSensors) tick.sensors = parts_.readSensors();
        lastSensors_ = now;
    }
    if (hasElapsed(now, lastDevScan_, threshold(devServersGate))) {
        if (parts_.scanDevServers) {
            // Sized up front: growing the table step by step moves every entry each time.
            qsizetype processes = 0;
            for (const AppUsage& app : sample.apps) processes += app.processes.size();
            QHash<qint32, ProcessUsage> byPID;
            byPID.reserve(processes);
            for (const AppUsage& app : sample.apps) {
                for (const ProcessUsage& process : app.processes) {
                    if (!byPID.contains(process.pid)) byPID.insert(process.pid, process);
                }
            }
            const auto parents = parts_.parents ? parts_.parents() : QHash<qint32, qint32>{};
            tick.projects = parts_.scanDevServers(byPID, parents);
        }
        lastDevScan_ = now;
    }
    if (hasElapsed(now, lastPeripherals_, threshold(peripheralsGate))) {
        if (parts_.readPeripherals) tick.peripherals = parts_.readPeripherals();
        lastPeripherals_ = now;
    }
    if (hasElapsed(now, lastStartupScan_, threshold(startupGate))) {
        if (parts_.scanStartupItems) tick.startupItems = parts_.scanStartupItems();
        lastStartupScan_ = now;
    }

    // The first pass has no rates yet: nothing of it is recorded or judged.
    if (count_ >= 1) {
        history_.record(sample, lastScore_);
        if (hasElapsed(now, lastWeeklyCheck_, weeklyCheckSeconds)) {
            if (parts_.sendWeeklyReportIfDue) parts_.sendWeeklyReportIfDue(history_, now);
            lastWeeklyCheck_ = now;
        }
        if (parts_.evaluateAlerts) tick.alerts = parts_.evaluateAlerts(sample);
        tick.cpuTenMinuteAverage = cpuTenMinuteAverage(now);
        if (hasElapsed(now, lastTotals_, totalsSeconds)) {
            tick.totals = computeTotals(now);
            lastTotals_ = now;
        }
    }

    ++count_;
    return tick;
}

std::optional<double> Sampler::cpuTenMinuteAverage(Date now)
{
    // The history holds whole minutes, each written when the first pass of the next minute is
    // recorded. The mean over the window can only move when that happens or when the oldest
    // minute leaves the window, so it is asked for (a round trip to the history's queue) only
    // then. The window's start is the first minute at or after `now` - ten minutes.
    const int64_t start = integerOr<int64_t>(now.secondsSince1970 - tenMinutes, 0);
    const int64_t firstMinute = start / 60 * 60 + (start % 60 > 0 ? 60 : 0);
    const AverageWindow window{firstMinute, MinuteAccumulator::minuteOf(now).value_or(0)};
    // Too few minutes in the window give no mean at all, which is not a mean of 0.
    if (window != averageWindow_) {
        cpuAverage_ = history_.average(Metric::cpu, Date::fromSecondsSince1970(double(firstMinute)),
                                       tenMinuteAverageMinimumMinutes);
        averageWindow_ = window;
    }
    return cpuAverage_;
}

Totals Sampler::computeTotals(Date now)
{
    const Date today = startOfToday(now);
    Totals totals;
    totals.cpuToday = history_.average(Metric::cpu, today, 0);
    // Nothing stored today yet: the day's figures are unknown, not 0.
    if (totals.cpuToday) totals.diskWrittenToday = history_.totalBytes(HistoryTotal::diskWrite, today);
    totals.networkToday = history_.totalBytes(HistoryTotal::network, today);
    totals.network7Days = history_.totalBytes(HistoryTotal::network, now.addingSeconds(-604'800));
    totals.network30Days = history_.totalBytes(HistoryTotal::network, now.addingSeconds(-2'592'000));
    return totals;
}

} // namespace orvalis

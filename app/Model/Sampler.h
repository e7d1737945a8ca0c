#pragma once

#include "app/Core/History/HistoryStore.h"
#include "app/Model/SamplerParts.h"
#include "app/Model/Tick.h"
#include "platform/runtime/SerialQueue.h"

#include <atomic>
#include <optional>

namespace orvalis {

// Performs one sampling pass of the whole machine on its own serial queue. Expensive readers
// run behind time gates (tighter while a window is watched); from the second pass on each
// pass also feeds the history, the alert engine and the weekly report. All state belongs to
// the queue; the main thread changes isWatched and lastScore only through posted blocks.
class Sampler {
public:
    struct Gate {
        double watched;
        double unwatched;
    };
    static constexpr Gate sensorsGate{6, 30};
    static constexpr Gate devServersGate{6, 30};
    static constexpr Gate peripheralsGate{120, 600};
    static constexpr Gate startupGate{1800, 1800};
    static constexpr double weeklyCheckSeconds = 600;
    static constexpr double totalsSeconds = 60;
    static constexpr double tenMinutes = 600;
    static constexpr int tenMinuteAverageMinimumMinutes = 8;

    Sampler(HistoryStore& history, SamplerParts parts);
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    SerialQueue& queue() { return queue_; }

    // One pass; on the sampler queue only.
    Tick tick();

    // From any thread, when the app quits: the pass in flight is cut short and neither it nor
    // any later pass is recorded or returned.
    void abandonPasses();

    // Posted from the main thread; they take effect from the next pass. A score equal to the
    // one posted before is not posted again.
    void postWatched(bool watched);
    void postLastScore(int score);

    // Read on the queue (tests read them through queue().syncResult).
    int count() const { return count_; }
    bool isWatched() const { return isWatched_; }
    std::optional<int> lastScore() const { return lastScore_; }

private:
    double threshold(Gate gate) const { return isWatched_ ? gate.watched : gate.unwatched; }
    Totals computeTotals(Date now);
    std::optional<double> cpuTenMinuteAverage(Date now);

    SamplerParts parts_;
    HistoryStore& history_;
    std::atomic<bool> abandoned_{false};
    int count_ = 0;
    bool isWatched_ = true;
    Date lastSensors_ = Date::distantPast();
    Date lastDevScan_ = Date::distantPast();
    Date lastPeripherals_ = Date::distantPast();
    Date lastTotals_ = Date::distantPast();
    Date lastStartupScan_ = Date::distantPast();
    Date lastWeeklyCheck_ = Date::distantPast();
    std::optional<int> lastScore_;
    // The ten-minute mean and the minutes it was read for: the window's first and the newest;
    // no window before the first read.
    struct AverageWindow {
        int64_t firstMinute = 0;
        int64_t newestMinute = 0;
        bool operator==(const AverageWindow&) const = default;
    };
    std::optional<AverageWindow> averageWindow_;
    std::optional<double> cpuAverage_;
    // The main thread's own: the score it posted last.
    std::optional<int> postedScore_;
    // Last: stopped (running what was posted) before the state its tasks touch goes away.
    SerialQueue queue_{"Orvalis.sampler"};
};

} // namespace orvalis

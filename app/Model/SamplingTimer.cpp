/*
 * Supplies the default SamplingTimer: a factory whose timers wrap a RepeatingTimer on the given
 * queue and take their times as seconds in doubles.
 */
#include "app/Model/SamplingTimer.h"

#include <chrono>

namespace orvalis {

namespace {

class RepeatingSamplingTimer final : public SamplingTimer {
public:
    RepeatingSamplingTimer(SerialQueue& queue, std::function<void()> handler) : timer_(queue, std::move(handler)) {}

    void schedule(double delay, double interval, double leeway) override
    {
        timer_.schedule(toDuration(delay), toDuration(interval), toDuration(leeway));
    }

private:
    static RepeatingTimer::Duration toDuration(double seconds)
    {
        // duration_cast truncates toward zero any part of the seconds finer than one tick of
        // Duration.
        return std::chrono::duration_cast<RepeatingTimer::Duration>(std::chrono::duration<double>(seconds));
    }

    RepeatingTimer timer_;
};

} // namespace

SamplingTimer::Factory SamplingTimer::repeating()
{
    return [](SerialQueue& queue, std::function<void()> handler) -> std::unique_ptr<SamplingTimer> {
        return std::make_unique<RepeatingSamplingTimer>(queue, std::move(handler));
    };
}

} // namespace orvalis

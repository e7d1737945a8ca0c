/*
 * A widget center whose configuration requests wait in a queue until the test calls answer(),
 * which settles every waiting request at once. The request and reload counters are read and
 * written under the mutex.
 */
#include "platform/fake/widgetcenter/FakeWidgetCenter.h"

namespace orvalis {

void FakeWidgetCenter::getCurrentConfigurations(ConfigurationsHandler handler)
{
    std::lock_guard lock(mutex_);
    ++requests_;
    pending_.push_back(std::move(handler));
}

void FakeWidgetCenter::reloadAllTimelines()
{
    std::lock_guard lock(mutex_);
    ++reloads_;
}

void FakeWidgetCenter::answer(const std::optional<QList<WidgetConfiguration>>& configurations)
{
    std::vector<ConfigurationsHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the queue, so a request a handler makes during this answer waits for
        // the next one.
        handlers.swap(pending_);
    }
    // Outside the lock: a handler may well ask again.
    for (auto& handler : handlers) handler(configurations);
}

void FakeWidgetCenter::answerInstalled()
{
    // Answers with a single medium configuration for the app's widget.
    answer(QList<WidgetConfiguration>{{QStringLiteral("OrvalisWidget"), QStringLiteral("systemMedium")}});
}

int FakeWidgetCenter::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeWidgetCenter::pendingRequests() const
{
    std::lock_guard lock(mutex_);
    return int(pending_.size());
}

int FakeWidgetCenter::reloads() const
{
    std::lock_guard lock(mutex_);
    return reloads_;
}

} // namespace orvalis

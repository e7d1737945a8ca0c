#pragma once

#include "Shared/Widget/WidgetShared.h"
#include "app/App/WidgetPublisher/WidgetContent.h"
#include "app/App/WidgetPublisher/WidgetThrottle.h"
#include "app/Core/Health/HealthReport.h"
#include "app/Core/History/HistoryStore.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "platform/WidgetCenter.h"
#include "platform/runtime/MainExecutor.h"
#include "platform/runtime/SerialQueue.h"

#include <memory>

namespace orvalis {

// Keeps the desktop widget's snapshot file current for next to no cost: nothing at all while no
// widget is installed, at most one write a minute, and a reload of the widget only when its
// score, label or top fixes changed, at most every 15 minutes. publish() runs on the main
// thread and returns at once; the file is built and written on the publisher's own queue.
class WidgetPublisher {
public:
    // The center, the executor and any history handed to publish() must outlive the publisher.
    explicit WidgetPublisher(WidgetCenter& center, MainExecutor& main = MainExecutor::application(),
                             QString snapshotPath = WidgetShared::snapshotURL());
    ~WidgetPublisher();
    WidgetPublisher(const WidgetPublisher&) = delete;
    WidgetPublisher& operator=(const WidgetPublisher&) = delete;

    // Called after each sampling pass; all time gates use the sample's date.
    void publish(const HealthReport& report, const SystemSnapshot& snapshot, HistoryStore& history);
    void publish(const HealthReport& report, const SystemSnapshot& snapshot, WidgetContent::RecentPoints recent);

    // Waits for the writes handed to the queue so far.
    void waitUntilIdle();

private:
    void checkConfigurations();

    WidgetCenter& center_;
    MainExecutor& main_;
    const QString snapshotPath_;
    // Shared with the widget center's answer, which may come after the publisher is gone.
    std::shared_ptr<WidgetThrottle> throttle_ = std::make_shared<WidgetThrottle>();
    // Last, so the writes already queued finish before the rest goes.
    SerialQueue queue_{"Orvalis.widgets"};
};

} // namespace orvalis

#pragma once

#include "app/Core/CommandLine/AgentReport.h"
#include "platform/runtime/SerialQueue.h"

#include <QString>

namespace orvalis {

// Keeps the command-line tool's report current while the app runs, widget or not: the first
// pass is written at once, then at most one write every `writeInterval` seconds of sample time,
// on a queue of its own so the main thread only gathers the figures.
class AgentReportPublisher {
public:
    static constexpr double writeInterval = 30;

    explicit AgentReportPublisher(QString path = AgentReport::path());
    ~AgentReportPublisher();
    AgentReportPublisher(const AgentReportPublisher&) = delete;
    AgentReportPublisher& operator=(const AgentReportPublisher&) = delete;

    // After each applied pass, on the main thread.
    void publish(const HealthReport& report, const SystemSnapshot& snapshot, const QList<DevProject>& projects);
    // Waits for the writes handed to the queue so far.
    void waitUntilIdle();

private:
    const QString path_;
    Date lastWrite_ = Date::distantPast();
    // Last, so the writes already queued finish before the rest goes.
    SerialQueue queue_{"Orvalis.agentReport"};
};

} // namespace orvalis

#include "app/App/WidgetPublisher/AgentReportPublisher.h"

#include <cmath>
#include <unistd.h>

namespace orvalis {

AgentReportPublisher::AgentReportPublisher(QString path) : path_(std::move(path)) {}

AgentReportPublisher::~AgentReportPublisher() = default;

void AgentReportPublisher::publish(const HealthReport& report, const SystemSnapshot& snapshot,
                                   const QList<DevProject>& projects)
{
    const Date now = snapshot.date;
    // A clock stepped back starts the interval afresh rather than silencing the report.
    const double since = now.timeIntervalSince(lastWrite_);
    if (since >= 0 && since < writeInterval) return;
    lastWrite_ = now;
    queue_.async([this, made = AgentReport::make(report, snapshot, projects, ::getpid())] {
        // A failed write leaves the old report; its age tells the reader.
        (void)AgentReport::write(made, path_);
    });
}

void AgentReportPublisher::waitUntilIdle()
{
    queue_.sync([] {});
}

} // namespace orvalis

#pragma once

#include "platform/WidgetCenter.h"

#include <mutex>
#include <vector>

namespace orvalis {

// A widget center the test answers by hand: requests wait until answer(), reloads are counted.
class FakeWidgetCenter final : public WidgetCenter {
public:
    void getCurrentConfigurations(ConfigurationsHandler handler) override;
    void reloadAllTimelines() override;

    // Answers every waiting request with `configurations`; no value answers with a failure.
    void answer(const std::optional<QList<WidgetConfiguration>>& configurations);
    // Answers with one installed widget.
    void answerInstalled();

    int requests() const;
    int pendingRequests() const;
    int reloads() const;

private:
    mutable std::mutex mutex_;
    std::vector<ConfigurationsHandler> pending_;
    int requests_ = 0;
    int reloads_ = 0;
};

} // namespace orvalis

#pragma once

#include "platform/HelperServiceRegistry.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace orvalis {

// A service registry the test sets by hand; counts how often the status is read.
class FakeHelperRegistry final : public HelperServiceRegistry {
public:
    HelperServiceStatus status() override
    {
        ++statusReads;
        if (onStatus) onStatus();
        return current.load();
    }
    std::optional<QString> registerService() override { return change(HelperServiceStatus::enabled); }
    std::optional<QString> unregisterService() override { return change(HelperServiceStatus::notRegistered); }

    void setError(std::optional<QString> text)
    {
        std::lock_guard guard(mutex_);
        error_ = std::move(text);
    }

    std::atomic<HelperServiceStatus> current{HelperServiceStatus::notRegistered};
    std::atomic<int> statusReads{0};
    // Runs inside every status read, e.g. to hold it up; set before use.
    std::function<void()> onStatus;

private:
    std::optional<QString> change(HelperServiceStatus to)
    {
        std::lock_guard guard(mutex_);
        if (error_) return error_;
        current = to;
        return std::nullopt;
    }

    std::mutex mutex_;
    std::optional<QString> error_;
};

} // namespace orvalis

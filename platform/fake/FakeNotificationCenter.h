/*
 * Records notifications and authorization requests in memory for tests, behind one mutex so they
 * can be read from any thread; delivered() returns a copy of the list taken under the lock.
 */
#pragma once

#include "platform/Notifications.h"

#include <QList>

#include <mutex>

namespace orvalis {

// Keeps every notification it is given, for tests to inspect.
class FakeNotificationCenter final : public NotificationCenter {
public:
    void requestAuthorization() override
    {
        std::lock_guard lock(mutex_);
        ++authorizationRequests_;
    }

    void add(const Notification& notification) override
    {
        std::lock_guard lock(mutex_);
        delivered_.append(notification);
    }

    QList<Notification> delivered() const
    {
        std::lock_guard lock(mutex_);
        return delivered_;
    }

    int authorizationRequests() const
    {
        std::lock_guard lock(mutex_);
        return authorizationRequests_;
    }

    // Empties only the delivered notifications; the authorization request count is kept.
    void clear()
    {
        std::lock_guard lock(mutex_);
        delivered_.clear();
    }

private:
    mutable std::mutex mutex_;
    QList<Notification> delivered_;
    int authorizationRequests_ = 0;
};

} // namespace orvalis

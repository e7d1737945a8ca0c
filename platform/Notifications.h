#pragma once

#include <QString>

namespace orvalis {

// One desktop notification, shown at once.
struct Notification {
    // Who the notification is; fresh for alerts, fixed for recurring reports.
    QString identifier;
    // Plain text; backends escape whatever their server would read as markup.
    QString title;
    QString body;
    // A later notification with the same identifier takes this one's place instead of
    // stacking up beside it.
    bool replacesSameIdentifier = false;

    bool operator==(const Notification&) const = default;
};

// The desktop's notification service. Safe to use from any thread; delivery is fire and forget:
// a refused or failed notification is dropped without a word.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;

    // Asks the user for permission to post where the desktop wants that; a no-op elsewhere.
    virtual void requestAuthorization() {}
    virtual void add(const Notification& notification) = 0;
};

} // namespace orvalis

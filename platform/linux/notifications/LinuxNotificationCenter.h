#pragma once

#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QHash>

#include <mutex>

namespace orvalis {

// Notifications through org.freedesktop.Notifications on a D-Bus connection (the session bus
// in the app). Without a bus or without a notification server nothing is shown and nothing
// fails. Permission is not a concept there, so requestAuthorization() does nothing.
class LinuxNotificationCenter final : public NotificationCenter {
public:
    explicit LinuxNotificationCenter(QDBusConnection connection);

    void add(const Notification& notification) override;

    // Body text with &, < and > written as entities, for servers that read body markup.
    static QString escapeMarkup(const QString& text);

private:
    QDBusConnection connection_;
    std::mutex mutex_;
    // Server ids of notifications that later ones with the same identifier replace.
    QHash<QString, uint> replaceableIds_;
};

} // namespace orvalis

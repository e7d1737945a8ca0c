/*
 * Sends desktop notifications as Notify method calls on the D-Bus connection. A notification that
 * replaces earlier ones with the same identifier waits for the server's id and keeps it in
 * replaceableIds_, so the next Notify for that identifier passes it as the replaces id. Other
 * notifications are sent without waiting for a reply. The mutex guards only the id table, never
 * the D-Bus calls.
 */
#include "platform/linux/notifications/LinuxNotificationCenter.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace orvalis {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kAppName = QStringLiteral("Orvalis");
const QString kDesktopEntry = QStringLiteral("com.tolvanero.Orvalis");
// -1 lets the server pick how long the notification stays.
constexpr int kDefaultTimeout = -1;
// Waiting for the id of a replaceable notification; the caller's queue must not stall on a
// hung server.
constexpr int kReplyTimeoutMs = 2000;

} // namespace

LinuxNotificationCenter::LinuxNotificationCenter(QDBusConnection connection) : connection_(std::move(connection)) {}

QString LinuxNotificationCenter::escapeMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&')) escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<')) escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>')) escaped += QLatin1String("&gt;");
        else escaped += c;
    }
    return escaped;
}

void LinuxNotificationCenter::add(const Notification& notification)
{
    // Without a bus nothing is sent and nothing fails.
    if (!connection_.isConnected()) return;

    // 0 asks the server for a new notification; it stays 0 for an identifier that has no
    // remembered id yet.
    uint replacesId = 0;
    if (notification.replacesSameIdentifier) {
        std::lock_guard lock(mutex_);
        replacesId = replaceableIds_.value(notification.identifier, 0);
    }

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
    // Arguments go in Notify's order: app name, replaces id, icon (empty), summary, body, actions
    // (none), hints, timeout. Only the body is escaped; the title goes as it is.
    call << kAppName << replacesId << QString() << notification.title << escapeMarkup(notification.body)
         << QStringList() << hints << kDefaultTimeout;

    if (!notification.replacesSameIdentifier) {
        // Nothing to remember, so no reason to wait for the server.
        connection_.send(call);
        return;
    }
    const QDBusMessage reply = connection_.call(call, QDBus::Block, kReplyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    bool ok = false;
    const uint id = reply.arguments().constFirst().toUInt(&ok);
    // A failed, malformed or zero reply leaves any earlier id for this identifier in place.
    if (!ok || id == 0) return;
    std::lock_guard lock(mutex_);
    replaceableIds_.insert(notification.identifier, id);
}

} // namespace orvalis

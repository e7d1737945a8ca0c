/*
 * Talks to the systemd manager over the system bus to read, enable and disable one unit. status()
 * asks GetUnitFileState with a short timeout and maps the answer through
 * statusFromUnitFileState(). registerService() enables, reloads and starts the unit, and
 * unregisterService() stops, disables and reloads it. Each step goes through call(), and the first
 * error stops the sequence and returns its text.
 */
#include "platform/linux/helperclient/SystemdHelperRegistry.h"

#include <QDBusMessage>
#include <QStringList>

namespace orvalis {
namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");

QString noBusText()
{
    return QStringLiteral("The system's service manager cannot be reached (no system bus).");
}

QString errorText(const QDBusMessage& reply)
{
    // Falls back to the error's name when the error carries no message.
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace

SystemdHelperRegistry::SystemdHelperRegistry(QDBusConnection bus, QString unit)
    : bus_(std::move(bus)), unit_(std::move(unit))
{
}

HelperServiceStatus SystemdHelperRegistry::statusFromUnitFileState(const QString& state, const QString& errorName)
{
    static const QStringList missing = {
        QStringLiteral("org.freedesktop.systemd1.NoSuchUnit"),
        QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"),
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
    };
    // Only these errors mean the unit or the manager is absent; any other error, such as a denial
    // or a timeout, counts as not registered.
    if (!errorName.isEmpty()) return missing.contains(errorName) ? HelperServiceStatus::notFound : HelperServiceStatus::notRegistered;
    // Every state except "enabled", including "static", "disabled" and "masked", counts as not
    // registered.
    return state == QLatin1String("enabled") ? HelperServiceStatus::enabled : HelperServiceStatus::notRegistered;
}

HelperServiceStatus SystemdHelperRegistry::status()
{
    if (!bus_.isConnected()) return HelperServiceStatus::notFound;
    QDBusMessage query = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("GetUnitFileState"));
    query << unit_;
    const QDBusMessage reply = bus_.call(query, QDBus::Block, statusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // A timed-out query is not proof the unit is gone; it is only not enabled.
        return statusFromUnitFileState({}, reply.errorName().isEmpty() ? QStringLiteral("org.freedesktop.DBus.Error.Failed") : reply.errorName());
    }
    // A reply with no arguments gives an empty state, hence not registered.
    const QString state = reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    return statusFromUnitFileState(state, {});
}

std::optional<QString> SystemdHelperRegistry::call(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kManager, method);
    message.setArguments(arguments);
    // Lets systemd ask polkit for authorization, which is why changes wait up to the long timeout.
    message.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, changeTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return std::nullopt;
    return errorText(reply);
}

std::optional<QString> SystemdHelperRegistry::registerService()
{
    if (!bus_.isConnected()) return noBusText();
    const QStringList files{unit_};
    // Arguments: the unit list, then false for runtime, so the enablement persists, and false for
    // force, so conflicting links are not replaced.
    if (auto error = call(QStringLiteral("EnableUnitFiles"), {files, false, false})) return error;
    // Make systemd see the new links before starting the socket.
    if (auto error = call(QStringLiteral("Reload"), {})) return error;
    // "replace" lets the start job replace a conflicting job already queued for the unit.
    return call(QStringLiteral("StartUnit"), {unit_, QStringLiteral("replace")});
}

std::optional<QString> SystemdHelperRegistry::unregisterService()
{
    if (!bus_.isConnected()) return noBusText();
    // Stopping comes first; if it fails, the method returns early and the unit stays enabled.
    if (auto error = call(QStringLiteral("StopUnit"), {unit_, QStringLiteral("replace")})) return error;
    const QStringList files{unit_};
    // Arguments: the unit list and false for runtime, matching how it was enabled.
    if (auto error = call(QStringLiteral("DisableUnitFiles"), {files, false})) return error;
    return call(QStringLiteral("Reload"), {});
}

} // namespace orvalis

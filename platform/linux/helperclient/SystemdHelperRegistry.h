#pragma once

#include "platform/HelperServiceRegistry.h"

#include <QDBusConnection>

namespace orvalis {

// The helper's service as systemd sees it, over the system bus: the socket unit that starts the
// helper on demand. Changes ask polkit, which may prompt the user.
class SystemdHelperRegistry final : public HelperServiceRegistry {
public:
    static constexpr const char* socketUnit = "com.tolvanero.Orvalis.Helper.socket";
    // Reading the status must not stall the sampler.
    static constexpr int statusTimeoutMs = 250;
    // Changes wait for the user to answer the authorization prompt.
    static constexpr int changeTimeoutMs = 120'000;

    explicit SystemdHelperRegistry(QDBusConnection bus, QString unit = QString::fromLatin1(socketUnit));

    HelperServiceStatus status() override;
    std::optional<QString> registerService() override;
    std::optional<QString> unregisterService() override;

    // The status a GetUnitFileState answer stands for: its state text, or the name of the error
    // it returned.
    static HelperServiceStatus statusFromUnitFileState(const QString& state, const QString& errorName);

private:
    std::optional<QString> call(const QString& method, const QVariantList& arguments);

    QDBusConnection bus_;
    QString unit_;
};

} // namespace orvalis

/*
 * Keeps only the automatic-check preference, stored in Settings under automaticallyChecksKey,
 * where a missing value reads as on. checkForUpdates does nothing.
 */
#include "app/App/Shell/Updater.h"

#include "platform/runtime/Settings.h"

#include <QString>

namespace orvalis {

Updater& Updater::shared()
{
    // Created on first use and never deleted, so the reference stays valid through shutdown.
    static Updater* instance = new Updater(Settings::shared());
    return *instance;
}

Updater::Updater(Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {}

bool Updater::automaticallyChecks() const
{
    return settings_.boolValue(QString::fromLatin1(automaticallyChecksKey)).value_or(true);
}

void Updater::setAutomaticallyChecks(bool value)
{
    emit automaticallyChecksChanged();
    settings_.setBool(QString::fromLatin1(automaticallyChecksKey), value);
}

void Updater::checkForUpdates()
{
    // Nothing to do: packages bring new versions.
}

} // namespace orvalis

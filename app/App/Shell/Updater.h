#pragma once

#include <QObject>

namespace orvalis {

class Settings;

// The app's software updater. On Linux the distribution's package manager updates the app and
// the app opens no network connection of its own, so a check can never be started: canCheck
// stays false and checkForUpdates does nothing. The user's automatic-check choice is kept in
// the settings so that the Settings window can still show and change it.
class Updater final : public QObject {
    Q_OBJECT
public:
    static inline const char* const automaticallyChecksKey = "automaticallyChecksForUpdates";

    static Updater& shared();
    explicit Updater(Settings& settings, QObject* parent = nullptr);

    // Whether a check for updates can be started now; enables "Check for Updates…".
    bool canCheck() const { return canCheck_; }

    // On unless the user turned it off.
    bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool value);

    void checkForUpdates();

signals:
    void canCheckChanged();
    // Announced before the new value is stored, so bound controls redraw.
    void automaticallyChecksChanged();

private:
    Settings& settings_;
    bool canCheck_ = false;
};

} // namespace orvalis

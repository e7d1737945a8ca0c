#pragma once

#include "platform/CommandRunner.h"
#include "platform/StartupSources.h"

namespace orvalis {

// The startup folders of a Linux machine and the managers that run them:
//
//   $XDG_CONFIG_HOME/autostart      You            XDG autostart entries (the user's session)
//   $XDG_CONFIG_HOME/systemd/user   You            service units (the user's systemd)
//   /etc/xdg/autostart              All users      XDG autostart entries
//   /etc/systemd/user               All users      service units (the user's systemd)
//   /etc/systemd/system             System daemon  service units (the system's systemd)
//
// The session runs an autostart entry as the unit "app-<escaped id>@autostart.service" of the
// user's systemd, so that unit tells whether the entry is loaded. Without systemd nothing is.
class LinuxStartupSources : public StartupSources {
public:
    // `configHome` is the user's configuration folder (empty: $XDG_CONFIG_HOME or ~/.config at
    // the time of each scan); the /etc folders lie below `root`.
    // Service managers are asked through `runner`.
    LinuxStartupSources(QString configHome, QString root, CommandRunner& runner);

    QList<StartupFolder> folders() override;
    QStringList entryNames(const QString& folder) override;
    std::optional<QByteArray> readFile(const QString& path) override;
    LoadedJobs loadedJobs(const QList<StartupFolder>& folders) override;
    std::unique_ptr<EntryReader> entryReader(const QList<StartupFolder>& folders) override;
    void stopUserJob(const StartupFolder& folder, const QString& name) override;
    bool moveToTrash(const QString& path) override;

    // The timeout of every service-manager query.
    static constexpr double commandTimeoutSeconds = 3;

private:
    QString configHome_;
    QString root_;
    CommandRunner& runner_;
};

} // namespace orvalis

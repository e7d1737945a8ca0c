#pragma once

#include "platform/CommandRunner.h"
#include "platform/DesktopSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// The power panel of the desktop's settings program: GNOME's control centre or KDE's system
// settings, whichever is installed in a folder of the search path (KDE's first on a KDE
// desktop). The program is looked up once, when this is made.
class LinuxDesktopSettings final : public DesktopSettings {
public:
    struct Launch {
        QString program; // absolute path
        QStringList arguments;
        bool operator==(const Launch&) const = default;
    };

    // `searchPath` is a PATH-style list of folders; `desktop` the XDG_CURRENT_DESKTOP value.
    LinuxDesktopSettings(const QString& searchPath, const QString& desktop, CommandRunner& runner);

    bool canOpenPowerSettings() const override { return launch_.has_value(); }
    bool openPowerSettings() override;

    const std::optional<Launch>& launch() const { return launch_; }

    // The first known settings program found in the folders of `searchPath`.
    static std::optional<Launch> findPowerSettings(const QString& searchPath, const QString& desktop);

private:
    CommandRunner& runner_;
    std::optional<Launch> launch_;
};

} // namespace orvalis

#pragma once

#include "platform/LoginItem.h"

namespace orvalis {

// Open at login as a desktop entry in the user's autostart folder, which every freedesktop
// session starts at login. The entry is written whole or not at all and removed when off.
class XdgAutostartEntry final : public LoginItem {
public:
    XdgAutostartEntry(QString autostartFolder, QString desktopId, QString executable);

    bool isEnabled() override;
    std::optional<QString> setEnabled(bool enabled) override;

    QString entryPath() const;
    // The entry's text; the executable is quoted as an Exec key requires.
    QByteArray contents() const;

private:
    QString folder_;
    QString desktopId_;
    QString executable_;
};

} // namespace orvalis

#pragma once

#include "platform/ComputerName.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvalis {

// The computer's name under `root`: the pretty name of etc/machine-info (set by the desktop's
// "About" panel or hostnamectl), else the kernel's host name.
class LinuxComputerName final : public ComputerName {
public:
    explicit LinuxComputerName(QString root = QStringLiteral("/"));

    QString localizedName() const override;

    // PRETTY_HOSTNAME of a machine-info file (an environment-style file whose values may be
    // quoted); none when absent or empty.
    static std::optional<QString> prettyHostName(const QByteArray& machineInfo);

private:
    QString root_;
};

} // namespace orvalis

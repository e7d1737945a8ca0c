#pragma once

#include "platform/OwnerRules.h"
#include "platform/linux/process/LinuxProcessSource.h"

namespace orvalis {

// Which app a Linux process belongs to. An app is a desktop entry: a process belongs to it when
// it runs in the systemd unit the desktop launched it in (app-*.scope, a Flatpak or Snap unit),
// or when its executable is the entry's Exec=/TryExec= program. Kernel threads, unreadable
// executables and the daemons under /usr/sbin, /sbin, /usr/libexec, /usr/lib*, /lib* belong to
// the system; everything else is a program of its own ("proc:" + name).
class LinuxOwnerRules final : public OwnerRules {
public:
    explicit LinuxOwnerRules(LinuxProcessSource& source) : source_(source) {}

    QString launchContext(qint32 pid) override;
    std::optional<Bundle> bundle(const QString& path, const QString& context) override;
    bool isSystemPath(const QString& path) const override;

private:
    LinuxProcessSource& source_;
};

} // namespace orvalis

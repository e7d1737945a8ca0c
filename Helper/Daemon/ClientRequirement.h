#pragma once

#include "Helper/Daemon/PeerProcess.h"
#include "Helper/Shared/CodeRequirement/CodeRequirement.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvalis {

// The one program the helper serves: the app executable of its own install, pinned by path, by
// the identity of its file and by digest when the helper starts. A rebuilt or replaced app is
// served again only after the helper has exited and been started anew.
struct ClientRequirement {
    std::string executable; // resolved path
    ExecutableFile file;    // as it was when the digest was taken
    CodeRequirement::CDHash digest{};

    // A peer runs the pinned file, unchanged since it was digested, untraced and without loader
    // variables that would put other code into it. Decided from facts the kernel keeps, without
    // reading the peer's executable.
    bool admits(const PeerProcess& peer) const
    {
        return peer.executable == executable && peer.file == file && !peer.traced && !peer.loaderOverrides;
    }

    // The helper lives at <install>/libexec/orvalis/<helper>, the app at <install>/bin/Orvalis:
    // three components up from the helper's resolved path is the install, as the app bundle is
    // on the original platform. No value when the helper's path cannot be resolved.
    static std::optional<std::string> appExecutableFor(const std::string& helperExecutable);

    // The requirement of a regular file wherever it lies, reading no more than the size it had
    // when it was opened. No value when it cannot be resolved, opened or read whole.
    static std::optional<ClientRequirement> forFile(const std::string& path);

    // Pins `appExecutable` only when it is a regular file that only root could have put there
    // (it and every folder above it root-owned and not writable by group or others). Anyone
    // else could swap the file and have their own program served, so otherwise there is no
    // requirement and `log` gets one line.
    static std::optional<ClientRequirement> pin(const std::string& appExecutable,
                                                const std::function<void(std::string_view)>& log);
};

} // namespace orvalis

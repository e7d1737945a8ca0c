/*
 * Works out where the app should sit relative to the helper, and builds a requirement from a
 * file's resolved path, its file identity and its digest. pin calls forFile only when
 * CodeRequirement::teamIDForExecutable gives a value, and logs when no requirement results.
 */
#include "Helper/Daemon/ClientRequirement.h"

#include "Helper/Shared/Files/SmallFile.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis {

std::optional<std::string> ClientRequirement::appExecutableFor(const std::string& helperExecutable)
{
    char resolved[PATH_MAX];
    if (!::realpath(helperExecutable.c_str(), resolved)) return std::nullopt;
    std::string install = resolved;
    // Each pass drops one trailing component: /opt/x/libexec/orvalis/helper becomes
    // /opt/x/libexec/orvalis, then /opt/x/libexec, then /opt/x.
    for (int i = 0; i < 3; ++i) {
        const auto slash = install.rfind('/');
        // A resolved path with fewer than three slashes runs out of components here and gives no
        // value.
        if (slash == std::string::npos) return std::nullopt;
        install.resize(slash);
    }
    return install + "/bin/Orvalis";
}

std::optional<ClientRequirement> ClientRequirement::forFile(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    // Opened by the resolved path, so the stored executable is the canonical one that the peer's
    // exe link is compared with.
    const int fd = SmallFile::openUserFile(resolved, SmallFile::Links::follow);
    if (fd < 0) return std::nullopt;
    std::optional<ClientRequirement> requirement;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        const ExecutableFile file = ExecutableFile::of(info);
        // The size comes from fstat on this same descriptor, so the digest and the file identity
        // describe one open file. A failed fstat or digest leaves no value.
        if (const auto digest = CodeRequirement::cdhash(fd, file.size))
            requirement = ClientRequirement{resolved, file, *digest};
    }
    ::close(fd);
    return requirement;
}

std::optional<ClientRequirement> ClientRequirement::pin(const std::string& appExecutable,
                                                        const std::function<void(std::string_view)>& log)
{
    std::optional<ClientRequirement> requirement;
    if (CodeRequirement::teamIDForExecutable(appExecutable)) requirement = forFile(appExecutable);
    if (!requirement && log) log("Orvalis helper: cannot verify " + appExecutable + ", refusing all clients");
    return requirement;
}

} // namespace orvalis

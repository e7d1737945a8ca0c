#include "Helper/Daemon/ClientRequirement.h"

#include <climits>
#include <cstdlib>

namespace orvalis {

std::optional<std::string> ClientRequirement::appExecutableFor(const std::string& helperExecutable)
{
    char resolved[PATH_MAX];
    if (!::realpath(helperExecutable.c_str(), resolved)) return std::nullopt;
    std::string install = resolved;
    for (int i = 0; i < 3; ++i) {
        const auto slash = install.rfind('/');
        if (slash == std::string::npos) return std::nullopt;
        install.resize(slash);
    }
    return install + "/bin/Orvalis";
}

std::optional<ClientRequirement> ClientRequirement::pin(const std::string& appExecutable,
                                                        const std::function<void(std::string_view)>& log)
{
    std::optional<ClientRequirement> requirement;
    char resolved[PATH_MAX];
    if (::realpath(appExecutable.c_str(), resolved) && CodeRequirement::teamIDForExecutable(resolved)) {
        if (const auto digest = CodeRequirement::cdhash(resolved)) requirement = ClientRequirement{resolved, *digest};
    }
    if (!requirement && log) log("Orvalis helper: cannot verify " + appExecutable + ", refusing all clients");
    return requirement;
}

} // namespace orvalis

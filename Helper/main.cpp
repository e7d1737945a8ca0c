// The privileged helper: answers the app's process-usage requests for processes its user may not
// inspect. systemd starts it on the first connection to its socket; it ends itself once idle.
#include "Helper/Daemon/ClientRequirement.h"
#include "Helper/Daemon/HelperInfo.h"
#include "Helper/Daemon/HelperListener.h"
#include "Helper/Daemon/ListeningSocket.h"
#include "Helper/Daemon/PeerInspector.h"
#include "Helper/Shared/Rusage/LinuxUsageReader.h"

#include <climits>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Under systemd standard error goes to the journal.
void logLine(std::string_view line)
{
    std::string text(line);
    text += '\n';
    [[maybe_unused]] const auto ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

int usage()
{
    logLine("usage: com.tolvanero.Orvalis.Helper [--socket PATH] [--app EXECUTABLE] | --version");
    return 2;
}

std::string ownExecutable()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    using namespace orvalis;
    std::string socketPath;
    std::string appPath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            logLine(std::string(HelperInfo::name) + " " + std::string(HelperInfo::shortVersion) + " (" +
                    std::string(HelperInfo::version) + ")");
            return 0;
        }
        // --socket and --app serve tests and development builds; the installed service passes
        // neither and runs from the socket systemd hands it, serving the app of its own install.
        if ((argument == "--socket" || argument == "--app") && i + 1 < argc) {
            (argument == "--socket" ? socketPath : appPath) = argv[++i];
            continue;
        }
        return usage();
    }

    const int listenFd = socketPath.empty() ? ListeningSocket::fromSystemd() : ListeningSocket::bindPath(socketPath);
    if (listenFd < 0) {
        logLine(socketPath.empty() ? "Orvalis helper: no socket from systemd"
                                   : "Orvalis helper: cannot listen on " + socketPath);
        return 1;
    }
    if (appPath.empty()) appPath = ClientRequirement::appExecutableFor(ownExecutable()).value_or(std::string());

    static const LinuxUsageReader reader;
    static const LinuxPeerInspector inspector;
    HelperListener listener(listenFd, ClientRequirement::pin(appPath, logLine), inspector, HelperClock::system(),
                            reader);
    listener.exitWhenIdle();
    return listener.run();
}

/*
 * Gives the test program its own temporary home: prepareEnvironment makes a unique directory under
 * /tmp, points HOME and four XDG folder variables into it, creating each folder, and forces the
 * offscreen Qt platform; cleanUpEnvironment deletes it afterwards.
 */
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <cstdlib>
#include <string>

namespace orvalis::test {
namespace {
std::string home;
}

QString temporaryHome()
{
    return QString::fromStdString(home);
}

void prepareEnvironment()
{
    std::string pattern = "/tmp/orvalis-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so home is taken only after it succeeds.
    if (!mkdtemp(pattern.data())) std::abort();
    home = pattern;
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
    };
    setenv("HOME", home.c_str(), 1);
    for (const auto& [variable, below] : folders) {
        const std::string path = home + below;
        QDir().mkpath(QString::fromStdString(path));
        setenv(variable, path.c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Keep tests off the user's session bus unless a test starts its own.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void cleanUpEnvironment()
{
    // Removes only a path carrying the mkdtemp prefix, so an empty or unexpected home is left
    // alone.
    if (!home.empty() && home.rfind("/tmp/orvalis-test-", 0) == 0) QDir(QString::fromStdString(home)).removeRecursively();
}

} // namespace orvalis::test

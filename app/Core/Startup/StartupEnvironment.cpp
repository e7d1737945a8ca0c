/*
 * Maps each startup format to the file-name ending that the scanner uses to filter folder
 * listings.
 */
#include "app/Core/Startup/StartupEnvironment.h"

namespace orvalis {

QLatin1StringView fileSuffix(StartupFormat format)
{
    switch (format) {
    case StartupFormat::autostartEntry: return QLatin1StringView(".desktop");
    case StartupFormat::systemdUnit: return QLatin1StringView(".service");
    }
    return {};
}

} // namespace orvalis

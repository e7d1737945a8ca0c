/*
 * Parses the host's command line. The only accepted argument is --add followed by one size name,
 * and parsing stops at the first error.
 */
#include "OrvalisWidget/Host/HostArguments.h"

namespace orvalis {

HostArguments HostArguments::parse(const QStringList& arguments)
{
    HostArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A second --add, or an --add with no value after it, falls to the else branch and is
        // reported as an unexpected argument.
        if (argument == QLatin1String("--add") && i + 1 < arguments.size() && !parsed.add) {
            // The size name is consumed by advancing i past it.
            parsed.add = widgetFamilyFromShortName(arguments[++i]);
            if (!parsed.add) parsed.error = QStringLiteral("unknown size \"%1\"").arg(arguments[i]);
        } else {
            parsed.error = QStringLiteral("unexpected argument \"%1\"").arg(argument);
        }
        if (!parsed.error.isEmpty()) return parsed;
    }
    return parsed;
}

QString HostArguments::usage()
{
    return QStringLiteral("usage: OrvalisWidget [--add small|medium|large]");
}

} // namespace orvalis

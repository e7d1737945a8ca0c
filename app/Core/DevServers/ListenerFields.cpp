/*
 * Walks the lister's output line by line and remembers the pid of the latest valid "p" line. Each
 * later "n" line files its trailing port under that pid, so state carries from one line to the
 * next.
 */
#include "app/Core/DevServers/ListenerFields.h"

#include <optional>

namespace orvalis {

QHash<int32_t, QList<int>> parseListenerFields(QStringView output)
{
    QHash<int32_t, QList<int>> ports;
    std::optional<int32_t> current;
    for (const QStringView line : output.tokenize(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('p'))) {
            bool ok = false;
            const int32_t pid = line.mid(1).toInt(&ok);
            // 0 and negative ids name process groups, never one listener.
            current = ok && pid > 0 ? std::optional<int32_t>(pid) : std::nullopt;
        } else if (line.startsWith(QLatin1Char('n')) && current) {
            // The last colon splits the port from the address, so an IPv6 address such as
            // [::1]:5173 still gives 5173.
            const qsizetype colon = line.lastIndexOf(QLatin1Char(':'));
            if (colon < 0) continue;
            bool ok = false;
            const int port = line.mid(colon + 1).toInt(&ok);
            // A tail that is not a number fails toInt and the line is skipped.
            if (!ok || port < 0 || port > 65535) continue;
            QList<int>& list = ports[*current];
            if (!list.contains(port)) list.append(port);
        }
    }
    return ports;
}

} // namespace orvalis

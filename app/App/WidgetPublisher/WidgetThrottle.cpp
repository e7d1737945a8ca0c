#include "app/App/WidgetPublisher/WidgetThrottle.h"

namespace orvalis {

QString WidgetThrottle::contentKey(int score, const QString& label, const QStringList& insightTitles)
{
    return QString::number(score) + QLatin1Char('|') + label + QLatin1Char('|') +
           insightTitles.mid(0, 3).join(QLatin1Char('|'));
}

bool WidgetThrottle::startConfigurationCheck(Date now)
{
    if (!hasElapsed(now, lastConfigurationCheck_, configurationCheckInterval)) return false;
    lastConfigurationCheck_ = now;
    return true;
}

std::optional<WidgetThrottle::Write> WidgetThrottle::admitWrite(Date now, const QString& contentKey)
{
    if (!hasWidgets_) return std::nullopt;
    if (!hasElapsed(now, lastWrite_, writeInterval)) return std::nullopt;
    lastWrite_ = now;
    // A change inside the reload interval leaves the last reload alone, so a later write
    // still sees the difference and reloads then.
    Write write;
    if (contentKey != lastReloadedContent_ && hasElapsed(now, lastReload_, reloadInterval)) {
        lastReload_ = now;
        lastReloadedContent_ = contentKey;
        write.reload = true;
    }
    return write;
}

} // namespace orvalis

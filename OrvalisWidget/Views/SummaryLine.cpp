#include "OrvalisWidget/Views/SummaryLine.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"

#include <QDateTime>
#include <QLocale>

namespace orvalis {
namespace {

// Hour and minute in the user's locale ("9:30 AM", "09:30"); a date outside what a clock can
// show gives no time rather than a wrong one.
QString shortTime(Date date)
{
    const auto milliseconds = checkedInteger<qint64>(date.secondsSince1970 * 1000);
    if (!milliseconds) return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*milliseconds);
    if (!local.isValid()) return {};
    return QLocale().toString(local.time(), L10n::shortTimeFormat());
}

} // namespace

QString SummaryLine::text() const
{
    if (stale) return L10n::format("Updated %@", shortTime(snapshot.date));
    if (!snapshot.fixes.isEmpty()) return L10n::plural(snapshot.fixes.size(), "%lld thing to fix", "%lld things to fix");
    if (!snapshot.checking.isEmpty()) return snapshot.checking;
    return L10n::tr("All good");
}

} // namespace orvalis

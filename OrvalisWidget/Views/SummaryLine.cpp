#include "OrvalisWidget/Views/SummaryLine.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Model/L10n.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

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
    // The locale's short time form, without seconds where it has them.
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]s{1,2}")));
    return locale.toString(local.time(), format);
}

} // namespace

QString SummaryLine::text() const
{
    if (stale) return L10n::format("Updated %@", shortTime(snapshot.date));
    if (snapshot.fixes.size() == 1) return L10n::tr("1 thing to fix");
    if (!snapshot.fixes.isEmpty()) return L10n::format("%lld things to fix", qint64(snapshot.fixes.size()));
    return L10n::tr("All good");
}

} // namespace orvalis

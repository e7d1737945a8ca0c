/*
 * Builds and sends the Monday report. sendIfDue checks the switch, works out this week's Monday
 * 09:00 in the given zone, and sends only when now is past it and the last stored send is before
 * it. The title uses the history's average score over the last seven days. The body uses the
 * history's top apps and the storage log in settings, read through tolerant helpers that turn
 * malformed entries into zero bytes or the distant past.
 */
#include "app/Core/Health/WeeklyReport.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <limits>

namespace orvalis::WeeklyReport {
namespace {

// Seven days in seconds. It sets the start of both the score average and the freed-bytes window.
constexpr double kWeekSeconds = 604'800;
// A processor leader below this share of the machine is not worth a sentence.
constexpr double kProcessorSentenceFloor = 1;

// Only numeric types count: a string such as "123" or a Bool is no number here, even though
// QVariant could convert it.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Doubles go through integerOr and give 0 when that fails. Unsigned values above qint64's maximum
// clamp to it instead of turning negative.
qint64 bytesOf(const QVariant& value)
{
    if (!isNumber(value)) return 0;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        return integerOr<qint64>(value.toDouble(), 0);
    }
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong) {
        const quint64 unsignedBytes = value.toULongLong();
        return unsignedBytes > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                            : qint64(unsignedBytes);
    }
    return value.toLongLong();
}

// A stored date wins; otherwise a finite number is read as seconds since 1970. Anything else
// becomes distantPast, which falls before any usual window start, so the entry is not counted.
Date dateOf(const QVariant& value)
{
    if (const std::optional<Date> date = Settings::dateFromVariant(value)) return *date;
    if (isNumber(value)) {
        const double seconds = value.toDouble();
        if (std::isfinite(seconds)) return Date::fromSecondsSince1970(seconds);
    }
    return Date::distantPast();
}

} // namespace

bool isEnabled(const Settings& settings)
{
    return settings.boolValue(enabledKey).value_or(true);
}

std::optional<Date> mondayMorning(Date date, const QTimeZone& zone)
{
    // Milliseconds that are not finite or do not fit in qint64 give no date.
    const std::optional<qint64> msecs = checkedInteger<qint64>(date.secondsSince1970 * 1000.0);
    if (!msecs || !zone.isValid()) return std::nullopt;
    const QDate day = QDateTime::fromMSecsSinceEpoch(*msecs, zone).date();
    if (!day.isValid()) return std::nullopt;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Sunday steps back six days to the
    // Monday before it.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    const QDateTime morning(monday, QTime(9, 0), zone);
    // A 09:00 that the zone skips comes out shifted forward, which is the next time that exists.
    if (!morning.isValid() || morning.date() != monday) return std::nullopt;
    return Date::fromSecondsSince1970(double(morning.toMSecsSinceEpoch()) / 1000.0);
}

qint64 freedBytes(Date since, const Settings& settings)
{
    const std::optional<QList<QVariantMap>> log = settings.dictionaryArrayValue(freedLogKey);
    // No log at all means nothing was freed.
    if (!log) return 0;
    qint64 total = 0;
    for (const QVariantMap& entry : *log) {
        if (dateOf(entry.value(QStringLiteral("date"))) >= since) {
            // Saturating, so huge logged sizes stop at the maximum instead of wrapping.
            total = saturatingAdd(int64_t{total}, int64_t{bytesOf(entry.value(QStringLiteral("bytes")))});
        }
    }
    return total;
}

QString title(double averageScore)
{
    // std::round rounds halves away from zero.
    return L10n::format("Your computer last week: %lld out of 100", integerOr<qint64>(std::round(averageScore), 0));
}

QString body(HistoryStore& history, Date now, const Settings& settings)
{
    const Date start = now.addingSeconds(-kWeekSeconds);
    QStringList sentences;
    // Asks for one app only, the leader over the seven-day range.
    const QList<AppTotal> memory = history.topApps(Metric::memory, HistoryRange::d7, 1);
    if (!memory.isEmpty()) {
        sentences << L10n::format("%@ used the most memory, %@ on average.", memory.constFirst().displayName(),
                                  Format::memory(memory.constFirst().value));
    }
    const QList<AppTotal> cpu = history.topApps(Metric::cpu, HistoryRange::d7, 1);
    // Leaders below 1 get no sentence; the memory leader has no such floor.
    if (!cpu.isEmpty() && cpu.constFirst().value >= kProcessorSentenceFloor) {
        sentences << L10n::format("%@ kept the CPU busiest.", cpu.constFirst().displayName());
    }
    const qint64 freed = freedBytes(start, settings);
    if (freed >= 1) sentences << L10n::format("You cleaned up %@.", Format::bytes(double(freed)));

    // Stands in for a body when no sentence applies, so the notification never has an empty body.
    if (sentences.isEmpty()) return L10n::tr("Open Orvalis to see the details.");
    return sentences.join(QLatin1Char(' '));
}

void sendIfDue(HistoryStore& history, Date now, Settings& settings, NotificationCenter& notifications,
               const QTimeZone& zone)
{
    if (!isEnabled(settings)) return;
    const std::optional<Date> due = mondayMorning(now, zone);
    if (!due) return;
    const Date lastSent = settings.dateValue(lastSentKey).value_or(Date::distantPast());
    // For example, on Wednesday with lastSent last Sunday, due is this Monday 09:00: now is after
    // it and lastSent before it, so the report goes out. Later calls that week find lastSent at or
    // after due and stop.
    if (now < *due || !(lastSent < *due)) return;

    // Stored as now rather than due; now is still at or after due, so the check fails until next
    // Monday.
    settings.setDate(lastSentKey, now);
    const std::optional<double> average = history.averageScore(now.addingSeconds(-kWeekSeconds));
    // With no scored history for the week, nothing is sent, yet the week stays marked as sent.
    if (!average) return;
    notifications.add(Notification{notificationIdentifier, title(*average), body(history, now, settings), true});
}

} // namespace orvalis::WeeklyReport

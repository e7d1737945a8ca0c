#pragma once

#include "app/Core/History/HistoryStore.h"
#include "app/Core/Storage/StorageLog.h"
#include "platform/Notifications.h"
#include "platform/runtime/Date.h"
#include "platform/runtime/Settings.h"

#include <QString>
#include <QTimeZone>

#include <optional>

// Once a week, on Monday morning, one notification sums up the past seven days: the average
// health score in the title; the heaviest apps and the storage freed in the body. Keeps no state
// of its own: what it remembers lives in the settings.
namespace orvalis::WeeklyReport {

inline const QString enabledKey = QStringLiteral("weeklyReport.enabled");
inline const QString lastSentKey = QStringLiteral("weeklyReport.lastSent");
inline const QString& freedLogKey = StorageLog::logKey;
// One identifier for every report, so a new one replaces the last one still on screen.
inline const QString notificationIdentifier = QStringLiteral("weekly-report");

// The switch; anything but a stored Bool counts as on.
bool isEnabled(const Settings& settings);

// Sends this week's report on the first call at or after Monday 09:00 local time, at most once
// per week. The week counts as sent before the history is asked, so a week without scored
// minutes is not asked about again.
void sendIfDue(HistoryStore& history, Date now, Settings& settings, NotificationCenter& notifications,
               const QTimeZone& zone = QTimeZone::systemTimeZone());

// 09:00 on the Monday of the week holding `date`, in `zone`; absent when the zone cannot
// form that time.
std::optional<Date> mondayMorning(Date date, const QTimeZone& zone);

// Bytes freed since `since` according to the storage cleaner's log. A log with any malformed
// element counts as empty.
qint64 freedBytes(Date since, const Settings& settings);

// "Your computer last week: 83 out of 100", the average rounded half away from zero.
QString title(double averageScore);

// The memory leader, the processor leader and the storage freed over the last seven days, or a
// pointer to the app when there is nothing to say.
QString body(HistoryStore& history, Date now, const Settings& settings);

} // namespace orvalis::WeeklyReport

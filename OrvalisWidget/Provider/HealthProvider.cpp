/*
 * Builds widget entries by reading the snapshot file fresh on every request and stamping each one
 * with the clock's current time. A timeline holds just that one entry and asks to be reloaded
 * reloadInterval seconds later. In a preview context, an unreadable file is replaced by the
 * built-in preview snapshot. Every read is logged, and failures are logged with their cause.
 */
#include "OrvalisWidget/Provider/HealthProvider.h"

#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "OrvalisWidget/Provider/WidgetPreview.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace orvalis {

Q_LOGGING_CATEGORY(widgetProviderLog, "com.tolvanero.Orvalis.Widget.provider")

namespace {

// "2026-03-01T09:30:00Z"; a date no clock can show is written as its seconds.
QString iso8601(Date date)
{
    const auto milliseconds = checkedInteger<qint64>(date.secondsSince1970 * 1000);
    // When the helper yields no millisecond count, the QDateTime stays invalid and the date is
    // written as whole seconds instead.
    const QDateTime time = milliseconds ? QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC) : QDateTime();
    if (!time.isValid()) return QString::number(date.secondsSince1970, 'f', 0);
    return time.toString(Qt::ISODate);
}

} // namespace

HealthProvider::HealthProvider(const Clock& clock, QString snapshotPath)
    : clock_(clock), snapshotPath_(std::move(snapshotPath))
{
}

HealthEntry HealthProvider::placeholder() const
{
    return {clock_.now(), widgetSnapshotPreview()};
}

HealthEntry HealthProvider::snapshot(const TimelineContext& context) const
{
    HealthEntry entry{clock_.now(), load()};
    // Only a preview context gets the preview snapshot. Elsewhere the entry keeps no snapshot,
    // which the window shows with its no-data texts.
    if (context.isPreview && !entry.snapshot) entry.snapshot = widgetSnapshotPreview();
    return entry;
}

HealthTimeline HealthProvider::timeline(const TimelineContext&) const
{
    HealthEntry entry{clock_.now(), load()};
    const Date reload = Date::fromSecondsSince1970(clock_.now().secondsSince1970 + reloadInterval);
    return {{std::move(entry)}, reload};
}

std::optional<WidgetSnapshot> HealthProvider::load() const
{
    const std::string path = QFile::encodeName(snapshotPath_).toStdString();
    QString failure;
    std::optional<WidgetSnapshot> snapshot;
    struct stat status {};
    // stat runs first to get an errno text for a missing or inaccessible path. File type and size
    // are then checked by readUserFile.
    if (::stat(path.c_str(), &status) != 0) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
    } else if (const auto contents = SmallFile::readUserFile(path.c_str(), WidgetShared::maxSnapshotBytes); !contents) {
        failure = QStringLiteral("not a readable regular file of at most %1 bytes").arg(WidgetShared::maxSnapshotBytes);
    } else if (snapshot = WidgetSnapshot::decode(QByteArray::fromStdString(*contents)); !snapshot) {
        failure = QStringLiteral("the data is not a widget snapshot");
    }
    // Each failing step records its cause and leaves the snapshot empty, so this one branch logs
    // every kind of failure.
    if (!snapshot) {
        qCCritical(widgetProviderLog, "cannot read snapshot: %s", qUtf8Printable(failure));
        return std::nullopt;
    }
    qCInfo(widgetProviderLog, "read snapshot: score %lld, %lld fixes, written %s", qint64(snapshot->score),
           qint64(snapshot->fixes.size()), qUtf8Printable(iso8601(snapshot->date)));
    return snapshot;
}

} // namespace orvalis

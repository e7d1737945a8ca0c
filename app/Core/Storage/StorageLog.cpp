/*
 * Keeps the freed-space total and its dated log in the settings, and reads the total from
 * whichever numeric form it was stored in.
 */
#include "app/Core/Storage/StorageLog.h"

#include "Helper/Shared/Base/Numeric.h"

namespace orvalis::StorageLog {

qint64 total(const Settings& settings)
{
    if (const std::optional<qint64> whole = settings.int64Value(totalKey)) return *whole;
    // A total stored as a floating number goes through integerOr, with 0 as the fallback.
    if (const std::optional<double> number = settings.doubleValue(totalKey)) return integerOr<qint64>(*number, 0);
    return 0;
}

void record(qint64 bytes, Date date, Settings& settings)
{
    if (bytes < 1) return;
    settings.setInt64(totalKey, saturatingAdd(int64_t{total(settings)}, int64_t{bytes}));
    QList<QVariantMap> log = settings.dictionaryArrayValue(logKey).value_or(QList<QVariantMap>{});
    log.append(QVariantMap{{QStringLiteral("date"), Settings::dateVariant(date)}, {QStringLiteral("bytes"), bytes}});
    settings.setDictionaryArray(logKey, log);
}

} // namespace orvalis::StorageLog

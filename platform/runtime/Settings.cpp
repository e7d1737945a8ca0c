/*
 * Keeps settings in a mutex-guarded map inside a shared Store, loads them once from a single
 * QDataStream-encoded file, and writes the whole map back atomically. Each set or remove bumps a
 * generation counter. When an application exists, it also queues one write on the main thread
 * through a weak pointer. write saves only when the generation has moved past the last saved one.
 * A damaged or unreadable file is renamed to the first free aside name; if that rename fails,
 * saving is switched off for the store's life.
 */
#include "platform/runtime/Settings.h"

#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Files/RegularFile.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "platform/runtime/Paths.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis {

// The values and the file behind one Settings object. Queued writes hold it weakly, so a write
// posted to the main thread never reaches a store that is gone.
struct Settings::Store {
    explicit Store(QString filePath) : path(std::move(filePath)) {}

    void load();
    void write();

    const QString path;
    std::mutex mutex; // guards everything below
    QVariantMap values;
    quint64 generation = 0; // counts changes, so a write knows whether it saved the latest
    quint64 savedGeneration = 0;
    // Set while a queued write is outstanding, so further changes do not queue more writes.
    bool writePending = false;
    bool writable = true;   // false once a damaged file could not be moved aside
    bool failureSaid = false;
    std::mutex writing; // one write at a time, outside the value lock
};

namespace {

// Far larger than any settings file the app writes; a bigger one is no settings file.
constexpr std::size_t maximumFileBytes = 16 * 1024 * 1024;

// The values are stored as one QDataStream of a QVariantMap, which keeps every value's type.
QByteArray encode(const QVariantMap& values)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // A fixed stream version keeps what encode writes readable by decode, whatever Qt's default
    // version is.
    stream.setVersion(QDataStream::Qt_6_4);
    stream << values;
    return bytes;
}

std::optional<QVariantMap> decode(const QByteArray& bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_4);
    QVariantMap values;
    stream >> values;
    // Trailing bytes mean the file is not exactly one map, so it is treated as damaged.
    if (stream.status() != QDataStream::Ok || !stream.atEnd()) return std::nullopt;
    return values;
}

QString systemReason(int error)
{
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("unknown error");
}

// Why a file that is there could not be read whole as a regular file.
QString unreadableReason(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) return systemReason(errno);
    if (!S_ISREG(info.st_mode)) return QStringLiteral("not a regular file");
    if (std::size_t(info.st_size) > maximumFileBytes) return QStringLiteral("larger than any settings file");
    // The file is opened without blocking, only to learn whether a permission or other open error
    // is the cause. If it opens, the reason stays a generic read failure.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return systemReason(errno);
    ::close(fd);
    return QStringLiteral("read failed");
}

void say(const QByteArray& line)
{
    std::fprintf(stderr, "Orvalis: %s\n", line.constData());
}

bool isWholeNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return true;
    case QMetaType::ULongLong:
        // Unsigned 64-bit values count only when they fit in qint64, so toLongLong never turns
        // them negative. For example, 2^63 is refused.
        return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    default:
        return false;
    }
}

} // namespace

QStringList Settings::asideNames(const QString& filePath)
{
    // Nine names in order: name.corrupt, then name.corrupt.2 through name.corrupt.9.
    QStringList names{filePath + QStringLiteral(".corrupt")};
    for (int i = 2; i <= 9; ++i) names.append(filePath + QStringLiteral(".corrupt.%1").arg(i));
    return names;
}

void Settings::Store::load()
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // Other stat failures, such as EACCES, fall through to the read attempt so that their reason
    // gets reported.
    if (::lstat(native.constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return; // a first start
    // Never a blocking open: a FIFO or device here reads as no file rather than hanging the start.
    const std::optional<std::string> contents = SmallFile::readUserFile(native.constData(), maximumFileBytes,
                                                                        SmallFile::Links::follow);
    QString reason;
    if (!contents) {
        reason = unreadableReason(native);
    } else if (contents->empty()) {
        // An empty file reads as no settings and is not moved aside.
        return;
    } else if (auto decoded = decode(QByteArray::fromRawData(contents->data(), qsizetype(contents->size())))) {
        values = *decoded;
        return;
    } else {
        reason = QStringLiteral("damaged or cut short");
    }
    // Whatever is there may hold the user's settings: it is kept, never written over.
    QString asideReason = QStringLiteral("every spare name is taken");
    // Names that already exist are skipped. lstat also sees a dangling symbolic link as existing,
    // so no existing entry is renamed over.
    for (const QString& aside : asideNames(path)) {
        const QByteArray asideNative = QFile::encodeName(aside);
        if (::lstat(asideNative.constData(), &info) == 0) continue;
        if (::rename(native.constData(), asideNative.constData()) == 0) {
            say(QStringLiteral("cannot read the settings file %1 (%2); it was kept as %3 and the defaults are used.")
                    .arg(path, reason, aside)
                    .toLocal8Bit());
            return;
        }
        // The first failed rename stops the search and records its reason; later names are not
        // tried.
        asideReason = systemReason(errno);
        break;
    }
    // The file stays in place, so writes are switched off and it is never replaced.
    writable = false;
    say(QStringLiteral("cannot read the settings file %1 (%2) nor move it aside (%3); the defaults are used and "
                       "changes will not be saved.")
            .arg(path, reason, asideReason)
            .toLocal8Bit());
}

void Settings::Store::write()
{
    // Holding writing for the whole call orders concurrent writes, so an older snapshot cannot be
    // saved after a newer one.
    std::lock_guard writer(writing);
    QByteArray bytes;
    quint64 writingGeneration = 0;
    {
        std::lock_guard lock(mutex);
        // Cleared first, so a change made during the disk write queues a new write.
        writePending = false;
        // If nothing changed since the last successful save (for example, savedGeneration 4 and
        // generation 4), the disk is not touched.
        if (!writable || savedGeneration == generation) return;
        bytes = encode(values);
        writingGeneration = generation;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // errno is cleared so that a failure which sets no error is reported as "unknown error".
    errno = 0;
    const bool written = RegularFile::writeAtomically(QFile::encodeName(path).toStdString(),
                                                      std::string_view(bytes.constData(), size_t(bytes.size())));
    const int error = errno;
    std::lock_guard lock(mutex);
    if (written) {
        // Only the snapshot's generation counts as saved; changes made meanwhile keep the store
        // dirty for the next write.
        savedGeneration = writingGeneration;
    } else if (!failureSaid) {
        failureSaid = true;
        say(QStringLiteral("cannot save the settings file %1 (%2); changes are kept only until Orvalis quits.")
                .arg(path, systemReason(error))
                .toLocal8Bit());
    }
}

Settings& Settings::shared()
{
    // Built on first use, so the config path comes from the environment at that moment.
    static Settings settings(Paths::configHome() + QStringLiteral("/Orvalis/Orvalis.conf"));
    return settings;
}

Settings::Settings(const QString& filePath) : store_(std::make_shared<Store>(filePath))
{
    store_->load();
}

Settings::~Settings()
{
    // A final write saves changes whose queued write has not run yet. The queued call then finds
    // the store gone.
    store_->write();
}

void Settings::changed()
{
    // Called with the value lock held. One write is queued on the main thread for any number
    // of changes; without an application they are written on sync() and destruction.
    ++store_->generation;
    // The generation still rises for every change, so the one queued write covers all of them.
    if (store_->writePending) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    store_->writePending = true;
    // The write runs later on the application's thread and takes both locks itself. changed() runs
    // with the value lock held, so it cannot write here.
    QMetaObject::invokeMethod(
        app,
        [weak = std::weak_ptr<Store>(store_)] {
            if (auto store = weak.lock()) store->write();
        },
        Qt::QueuedConnection);
}

QVariant Settings::rawValue(const QString& key) const
{
    std::lock_guard lock(store_->mutex);
    // An absent key yields an invalid QVariant, which every typed getter reads as absent.
    return store_->values.value(key);
}

bool Settings::contains(const QString& key) const
{
    std::lock_guard lock(store_->mutex);
    return store_->values.contains(key);
}

std::optional<bool> Settings::boolValue(const QString& key) const
{
    const QVariant v = rawValue(key);
    // Only a stored bool counts; a stored number 0 or 1 reads as absent.
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> Settings::int64Value(const QString& key) const
{
    const QVariant v = rawValue(key);
    if (!isWholeNumberType(v)) return std::nullopt;
    return v.toLongLong();
}

std::optional<double> Settings::doubleValue(const QString& key) const
{
    const QVariant v = rawValue(key);
    // Float and Double convert directly. Whole numbers go through qint64, so a large one may
    // round; for example, 2^53+1 becomes 2^53.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return v.toDouble();
    if (isWholeNumberType(v)) return double(v.toLongLong());
    return std::nullopt;
}

std::optional<QString> Settings::stringValue(const QString& key) const
{
    const QVariant v = rawValue(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<Date> Settings::dateValue(const QString& key) const
{
    return dateFromVariant(rawValue(key));
}

std::optional<QList<QVariantMap>> Settings::dictionaryArrayValue(const QString& key) const
{
    const QVariant v = rawValue(key);
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<QVariantMap> result;
    for (const QVariant& element : v.toList()) {
        // One element that is not a map makes the whole list read as absent, not a shortened list.
        if (element.typeId() != QMetaType::QVariantMap) return std::nullopt;
        result.append(element.toMap());
    }
    return result;
}

void Settings::setRaw(const QString& key, const QVariant& value)
{
    std::lock_guard lock(store_->mutex);
    store_->values.insert(key, value);
    // Storing the same value again still counts as a change and queues a write.
    changed();
}

void Settings::setBool(const QString& key, bool value) { setRaw(key, QVariant(value)); }
void Settings::setInt64(const QString& key, qint64 value) { setRaw(key, QVariant(value)); }
void Settings::setDouble(const QString& key, double value) { setRaw(key, QVariant(value)); }
void Settings::setString(const QString& key, const QString& value) { setRaw(key, QVariant(value)); }
void Settings::setDate(const QString& key, Date value) { setRaw(key, dateVariant(value)); }

void Settings::setDictionaryArray(const QString& key, const QList<QVariantMap>& value)
{
    QVariantList list;
    list.reserve(value.size());
    for (const auto& element : value) list.append(element);
    setRaw(key, list);
}

void Settings::remove(const QString& key)
{
    std::lock_guard lock(store_->mutex);
    // Removing a missing key changes nothing and queues no write.
    if (store_->values.remove(key) > 0) changed();
}

void Settings::sync()
{
    store_->write();
}

QString Settings::filePath() const
{
    return store_->path;
}

QVariant Settings::dateVariant(Date value)
{
    // Millisecond precision is what QDateTime keeps; enough for every stored date.
    const qint64 msecs = integerOr<qint64>(value.secondsSince1970 * 1000.0, 0);
    // The date is stored as a UTC QDateTime, the only type dateFromVariant accepts.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

std::optional<Date> Settings::dateFromVariant(const QVariant& value)
{
    if (value.typeId() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime dt = value.toDateTime();
    // An invalid QDateTime reads as absent rather than as the epoch.
    if (!dt.isValid()) return std::nullopt;
    // Example: 1500 ms since the epoch reads back as 1.5 seconds.
    return Date::fromSecondsSince1970(double(dt.toMSecsSinceEpoch()) / 1000.0);
}

} // namespace orvalis

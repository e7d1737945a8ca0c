/*
 * Keeps a list of ChangedStream entries as a small text file in a private runtime folder. encode
 * writes only entries that have a written level, in the "stream ..." form; decode splits on
 * newlines and single spaces and keeps each line decodeLine accepts, in either line form. write
 * replaces the file through QSaveFile, or removes it when no line would remain. read opens without
 * following links and accepts only a regular file of at most 64 KiB.
 */
#include "platform/linux/audio/StreamRestoreFile.h"

#include <QDir>
#include <QList>
#include <QSaveFile>

#include <pulse/sample.h>
#include <pulse/volume.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis {

namespace {

// A file larger than this reads as empty, so read never allocates more than this much.
constexpr qsizetype maximumFileSize = 64 * 1024;
constexpr char fileName[] = "audio-streams";

} // namespace

StreamRestoreFile::StreamRestoreFile(QString directory) : directory_(std::move(directory)) {}

QString StreamRestoreFile::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset or relative runtime path gives "", which disables the file.
    if (!runtime.startsWith(QLatin1Char('/'))) return QString();
    return runtime + QStringLiteral("/orvalis");
}

QString StreamRestoreFile::path() const
{
    return directory_.isEmpty() ? QString() : directory_ + QLatin1Char('/') + QLatin1String(fileName);
}

namespace {

QByteArray encodeLevel(const StreamLevel& level)
{
    // Muted with two channels of 65536 and 32768 gives "1:65536,32768"; no channels gives "0:".
    QByteArray text = level.muted ? "1:" : "0:";
    for (std::size_t c = 0; c < level.volumes.size(); ++c)
        text += (c ? "," : "") + QByteArray::number(level.volumes[c]);
    return text;
}

std::optional<std::uint32_t> volumeOf(const QByteArray& text)
{
    bool ok = false;
    const uint volume = text.toUInt(&ok);
    // Rejects non-numbers, an empty field and values above PA_VOLUME_MAX.
    if (!ok || volume > PA_VOLUME_MAX) return std::nullopt;
    return volume;
}

std::optional<StreamLevel> decodeLevel(const QByteArray& text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon != 1 || (text[0] != '0' && text[0] != '1')) return std::nullopt;
    // "0:" with no volumes splits into one empty field, which volumeOf rejects, so a level without
    // channels does not read back.
    const QList<QByteArray> volumes = text.mid(2).split(',');
    if (volumes.size() > PA_CHANNELS_MAX) return std::nullopt;
    StreamLevel level{text[0] == '1', {}};
    for (const QByteArray& field : volumes) {
        const std::optional<std::uint32_t> volume = volumeOf(field);
        if (!volume) return std::nullopt;
        level.volumes.push_back(*volume);
    }
    return level;
}

std::optional<ChangedStream> decodeLine(const QList<QByteArray>& fields)
{
    ChangedStream stream;
    bool indexOK = false, pidOK = false;
    // An old line "12 345 0 65536 65536" gives index 12, pid 345, unmuted, two channels, with
    // written left absent.
    const bool current = fields.value(0) == "stream";
    const qsizetype first = current ? 1 : 0;
    if (fields.size() < first + 3) return std::nullopt;
    stream.index = fields[first].toUInt(&indexOK);
    stream.pid = fields[first + 1].toInt(&pidOK);
    if (!indexOK || !pidOK || stream.pid <= 0) return std::nullopt;
    if (current) {
        // Exactly tag, index, pid, key, base and written.
        if (fields.size() != 6) return std::nullopt;
        if (fields[3] != "-")
            stream.restoreKey = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[3]));
        const std::optional<StreamLevel> base = decodeLevel(fields[4]);
        stream.written = decodeLevel(fields[5]);
        if (!base || !stream.written) return std::nullopt;
        stream.base = *base;
        return stream;
    }
    // "<index> <pid> <muted> <volume>..."
    if (fields.size() < 4 || fields.size() > 3 + PA_CHANNELS_MAX || (fields[2] != "0" && fields[2] != "1"))
        return std::nullopt;
    stream.base.muted = fields[2] == "1";
    for (qsizetype i = 3; i < fields.size(); ++i) {
        const std::optional<std::uint32_t> volume = volumeOf(fields[i]);
        if (!volume) return std::nullopt;
        stream.base.volumes.push_back(*volume);
    }
    return stream;
}

} // namespace

QByteArray StreamRestoreFile::encode(const std::vector<ChangedStream>& streams)
{
    QByteArray text;
    for (const ChangedStream& stream : streams) {
        if (!stream.written) continue;
        const QByteArray key =
            stream.restoreKey.isEmpty() ? "-" : stream.restoreKey.toUtf8().toPercentEncoding();
        text += "stream " + QByteArray::number(stream.index) + ' ' + QByteArray::number(stream.pid) + ' ' +
                key + ' ' + encodeLevel(stream.base) + ' ' + encodeLevel(*stream.written) + '\n';
    }
    return text;
}

std::vector<ChangedStream> StreamRestoreFile::decode(const QByteArray& text)
{
    std::vector<ChangedStream> streams;
    // The trailing newline leaves a last empty line, which decodeLine rejects.
    for (const QByteArray& line : text.split('\n'))
        if (std::optional<ChangedStream> stream = decodeLine(line.split(' ')))
            streams.push_back(std::move(*stream));
    return streams;
}

void StreamRestoreFile::write(const std::vector<ChangedStream>& streams) const
{
    if (directory_.isEmpty()) return;
    const QByteArray text = encode(streams);
    if (text.isEmpty()) {
        remove();
        return;
    }
    const QByteArray folder = QFile::encodeName(directory_);
    // An existing folder is used as it is; only a new one gets mode 0700.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return;
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly)) return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text);
    // commit renames the finished file over the old one, so read sees either the old list or the
    // new one whole.
    file.commit();
}

std::vector<ChangedStream> StreamRestoreFile::read() const
{
    if (directory_.isEmpty()) return {};
    const QByteArray name = QFile::encodeName(path());
    // O_NOFOLLOW refuses a symlink at the path; O_NONBLOCK keeps the open from hanging on a FIFO,
    // which S_ISREG then rejects.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat status {};
    QByteArray text;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maximumFileSize) {
        text.resize(maximumFileSize);
        // One read call; a short or failed read keeps only what arrived, and decode drops any
        // cut-off last line it cannot parse.
        const ssize_t count = ::read(fd, text.data(), text.size());
        text.resize(count > 0 ? count : 0);
    }
    ::close(fd);
    return decode(text);
}

void StreamRestoreFile::remove() const
{
    if (directory_.isEmpty()) return;
    QFile::remove(path());
}

} // namespace orvalis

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

constexpr qsizetype maximumFileSize = 64 * 1024;
constexpr char fileName[] = "audio-streams";

} // namespace

StreamRestoreFile::StreamRestoreFile(QString directory) : directory_(std::move(directory)) {}

QString StreamRestoreFile::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.startsWith(QLatin1Char('/'))) return QString();
    return runtime + QStringLiteral("/orvalis");
}

QString StreamRestoreFile::path() const
{
    return directory_.isEmpty() ? QString() : directory_ + QLatin1Char('/') + QLatin1String(fileName);
}

QByteArray StreamRestoreFile::encode(const std::vector<ChangedStream>& streams)
{
    QByteArray text;
    for (const ChangedStream& stream : streams) {
        text += QByteArray::number(stream.index) + ' ' + QByteArray::number(stream.pid) + ' ' +
                (stream.muted ? "1" : "0");
        for (const std::uint32_t volume : stream.volumes) text += ' ' + QByteArray::number(volume);
        text += '\n';
    }
    return text;
}

std::vector<ChangedStream> StreamRestoreFile::decode(const QByteArray& text)
{
    std::vector<ChangedStream> streams;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4 || fields.size() > 3 + PA_CHANNELS_MAX) continue;
        bool indexOK = false, pidOK = false, mutedOK = false;
        ChangedStream stream;
        stream.index = fields[0].toUInt(&indexOK);
        stream.pid = fields[1].toInt(&pidOK);
        const uint muted = fields[2].toUInt(&mutedOK);
        if (!indexOK || !pidOK || !mutedOK || stream.pid <= 0 || muted > 1) continue;
        stream.muted = muted == 1;
        bool volumesOK = true;
        for (qsizetype i = 3; i < fields.size() && volumesOK; ++i) {
            const uint volume = fields[i].toUInt(&volumesOK);
            volumesOK = volumesOK && volume <= PA_VOLUME_MAX;
            stream.volumes.push_back(volume);
        }
        if (volumesOK) streams.push_back(std::move(stream));
    }
    return streams;
}

void StreamRestoreFile::write(const std::vector<ChangedStream>& streams) const
{
    if (directory_.isEmpty()) return;
    if (streams.empty()) {
        remove();
        return;
    }
    const QByteArray folder = QFile::encodeName(directory_);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return;
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly)) return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(encode(streams));
    file.commit();
}

std::vector<ChangedStream> StreamRestoreFile::read() const
{
    if (directory_.isEmpty()) return {};
    const QByteArray name = QFile::encodeName(path());
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat status {};
    QByteArray text;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maximumFileSize) {
        text.resize(maximumFileSize);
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

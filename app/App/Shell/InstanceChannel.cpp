/*
 * Implements the local socket protocol between a later start or the command-line tool and the
 * running app. appRunning probes the app's flock lock without keeping it. encode and decode frame
 * a message as a kind byte, a count byte and NUL-terminated UTF-8 arguments. Exchange drives one
 * non-blocking client connection through poll in time slices, and request repeats its steps until
 * an answer, a failure or the deadline.
 */
#include "app/App/Shell/InstanceChannel.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvalis::InstanceChannel {

namespace {
constexpr char separator = '\0';
} // namespace

QString socketPath(const QString& folder)
{
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/orvalis.instance");
}

QString lockPath(const QString& folder)
{
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/orvalis.lock");
}

std::optional<bool> appRunning(const QString& folder)
{
    if (folder.isEmpty()) return std::nullopt;
    const int fd = ::open(QFile::encodeName(lockPath(folder)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // A missing lock file reads as not running; any other open failure leaves the answer unknown.
    if (fd < 0) return errno == ENOENT ? std::optional(false) : std::nullopt;
    int locked;
    // flock is retried when a signal interrupts it, and errno is saved before close can change it.
    do locked = ::flock(fd, LOCK_SH | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    const int error = errno;
    ::close(fd); // releases the shared lock at once
    if (locked == 0) return false;
    // A shared lock fails with EWOULDBLOCK only while another process holds an exclusive one,
    // which counts as a running app; other errors give none.
    return error == EWOULDBLOCK ? std::optional(true) : std::nullopt;
}

QByteArray encode(Kind kind, const QStringList& arguments)
{
    // Both header bytes start as the kind; the second is overwritten with the real count once it
    // is known which arguments fit.
    QByteArray message(2, char(kind));
    int count = 0;
    for (const QString& argument : arguments.mid(0, maximumArguments)) {
        QByteArray bytes = argument.toUtf8();
        bytes.truncate(bytes.indexOf(separator) < 0 ? bytes.size() : bytes.indexOf(separator));
        // The +1 counts the NUL. An argument that would pass the limit ends the message, so later
        // arguments are dropped even if they are small.
        if (message.size() + bytes.size() + 1 > maximumMessageBytes) break;
        message += bytes;
        message += separator;
        ++count;
    }
    message[1] = char(count);
    return message;
}

Parse decode(const QByteArray& bytes, Message& message)
{
    if (bytes.isEmpty()) return Parse::incomplete;
    if (bytes[0] != char(Kind::start) && bytes[0] != char(Kind::request)) return Parse::invalid;
    if (bytes.size() < 2) return Parse::incomplete;
    const int count = static_cast<unsigned char>(bytes[1]);
    if (count > maximumArguments) return Parse::invalid;
    message.kind = Kind(bytes[0]);
    message.arguments.clear();
    qsizetype start = 2;
    while (message.arguments.size() < count) {
        const qsizetype end = bytes.indexOf(separator, start);
        // With no NUL yet, wait for more bytes unless the buffer already exceeds
        // maximumMessageBytes, which no output of encode does.
        if (end < 0) return bytes.size() > maximumMessageBytes ? Parse::invalid : Parse::incomplete;
        message.arguments.append(QString::fromUtf8(bytes.constData() + start, end - start));
        start = end + 1;
    }
    return Parse::complete;
}

bool peerIsUser(int fd, uid_t uid)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == uid;
}

Exchange::Exchange(QString socketPath, QByteArray message, int answerBytes)
    : path_(QFile::encodeName(socketPath)), message_(std::move(message)), answerBytes_(answerBytes)
{
}

Exchange::~Exchange()
{
    reset();
}

void Exchange::reset()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    sent_ = 0;
    answer_.clear();
}

Exchange::Step Exchange::step(int milliseconds)
{
    if (fd_ < 0 && !connect()) return Step::failed;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The poll timeout shrinks by the time already spent, so one step stays within its slice.
        const int left = int(std::max<qint64>(0, milliseconds - clock.elapsed()));
        // POLLOUT is requested only while part of the message is unsent, so a fully sent message
        // does not make poll return at once.
        pollfd watch{fd_, short(POLLIN | (sent_ < message_.size() ? POLLOUT : 0)), 0};
        const int ready = ::poll(&watch, 1, left);
        if (ready < 0 && errno != EINTR) return fail();
        if (ready <= 0) {
            // A timeout with no time left ends the slice but keeps the connection; with time left,
            // including after EINTR, it polls again.
            if (left == 0) return Step::waiting;
            continue;
        }
        if (watch.revents & POLLIN) {
            char buffer[512];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got > 0) {
                answer_.append(buffer, got);
                // With answerBytes_ set to 1, a single received byte completes the answer.
                if (answerBytes_ >= 0 && answer_.size() >= answerBytes_) return Step::answered;
                if (answer_.size() > maximumReplyBytes) return fail();
                continue;
            }
            // Closed: a reply read to its end is whole; without one the app went away or
            // refused us.
            if (got == 0 && answerBytes_ < 0 && !answer_.isEmpty()) return Step::answered;
            return fail();
        }
        // Incoming data is read before hang-up flags are checked, so a reply sent just before the
        // peer closed is still collected.
        if (watch.revents & (POLLERR | POLLHUP | POLLNVAL)) return fail();
        if (watch.revents & POLLOUT) {
            const ssize_t wrote = ::send(fd_, message_.constData() + sent_, size_t(message_.size() - sent_), MSG_NOSIGNAL);
            if (wrote > 0) sent_ += wrote;
            else if (errno != EINTR && errno != EAGAIN) return fail();
        }
    }
}

bool Exchange::connect()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= leaves room for a terminating NUL in sun_path, which the zero-initialised address
    // supplies.
    if (path_.isEmpty() || size_t(path_.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path_.constData(), size_t(path_.size()));
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return false;
    // A full backlog (an app that is stopped or flooded) answers EAGAIN rather than blocking.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        reset();
        return false;
    }
    // Only an app of this very user is told anything.
    if (!peerIsUser(fd_, ::getuid())) {
        reset();
        return false;
    }
    return true;
}

Exchange::Step Exchange::fail()
{
    reset();
    return Step::failed;
}

std::optional<QByteArray> request(const QString& folder, const QStringList& arguments, int timeoutMs)
{
    if (folder.isEmpty()) return std::nullopt;
    // -1 makes the reply run until the app closes the connection.
    Exchange exchange(socketPath(folder), encode(Kind::request, arguments), -1);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) return std::nullopt;
        // Each step gets all the remaining time; waiting loops back until the deadline check above
        // ends it.
        switch (exchange.step(int(left))) {
        case Exchange::Step::answered:
            return exchange.answer();
        case Exchange::Step::waiting:
            break;
        case Exchange::Step::failed:
            return std::nullopt;
        }
    }
}

} // namespace orvalis::InstanceChannel

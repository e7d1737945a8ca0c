#include "app/App/Shell/SingleInstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvalis {
namespace {

// A start's message: a marker byte, the number of arguments in one byte, then each argument as
// UTF-8 followed by a NUL byte (which no argument can contain). The app answers a whole message
// with one acknowledgement byte. A connection without the marker (a probe) is no start.
constexpr char marker = '\x01';
constexpr char separator = '\0';
constexpr char acknowledgement = '\x06';

QByteArray encode(const QStringList& arguments)
{
    QByteArray message(2, marker);
    int count = 0;
    for (const QString& argument : arguments.mid(0, SingleInstance::maximumArguments)) {
        QByteArray bytes = argument.toUtf8();
        bytes.truncate(bytes.indexOf(separator) < 0 ? bytes.size() : bytes.indexOf(separator));
        if (message.size() + bytes.size() + 1 > SingleInstance::maximumMessageBytes) break;
        message += bytes;
        message += separator;
        ++count;
    }
    message[1] = char(count);
    return message;
}

enum class Parse { incomplete, invalid, complete };

Parse decode(const QByteArray& message, QStringList& arguments)
{
    if (message.isEmpty()) return Parse::incomplete;
    if (message[0] != marker) return Parse::invalid;
    if (message.size() < 2) return Parse::incomplete;
    const int count = static_cast<unsigned char>(message[1]);
    if (count > SingleInstance::maximumArguments) return Parse::invalid;
    arguments.clear();
    qsizetype start = 2;
    while (arguments.size() < count) {
        const qsizetype end = message.indexOf(separator, start);
        if (end < 0) return Parse::incomplete;
        arguments.append(QString::fromUtf8(message.constData() + start, end - start));
        start = end + 1;
    }
    return Parse::complete;
}

// A later start's side of one connection: connects without waiting on a full backlog, checks
// who listens, sends the message and waits for the acknowledgement, a slice of time at a time.
class HandOver {
public:
    enum class Step { acknowledged, waiting, failed };

    HandOver(QString socketPath, QByteArray message) : path_(QFile::encodeName(socketPath)), message_(std::move(message)) {}
    ~HandOver() { reset(); }
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    void reset()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        sent_ = 0;
    }

    Step step(int milliseconds)
    {
        if (fd_ < 0 && !connect()) return Step::failed;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int left = int(std::max<qint64>(0, milliseconds - clock.elapsed()));
            pollfd watch{fd_, short(POLLIN | (sent_ < message_.size() ? POLLOUT : 0)), 0};
            const int ready = ::poll(&watch, 1, left);
            if (ready < 0 && errno != EINTR) return fail();
            if (ready <= 0) {
                if (left == 0) return Step::waiting;
                continue;
            }
            if (watch.revents & POLLIN) {
                char answer = 0;
                const ssize_t got = ::recv(fd_, &answer, 1, 0);
                if (got == 1 && answer == acknowledgement) return Step::acknowledged;
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                return fail(); // closed without an answer: the app went away or refused us
            }
            if (watch.revents & (POLLERR | POLLHUP | POLLNVAL)) return fail();
            if (watch.revents & POLLOUT) {
                const ssize_t wrote = ::send(fd_, message_.constData() + sent_, size_t(message_.size() - sent_), MSG_NOSIGNAL);
                if (wrote > 0) sent_ += wrote;
                else if (errno != EINTR && errno != EAGAIN) return fail();
            }
        }
    }

private:
    bool connect()
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path_.isEmpty() || size_t(path_.size()) >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path, path_.constData(), size_t(path_.size()));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0) return false;
        // A full backlog (an app that is stopped or flooded) answers EAGAIN rather than blocking.
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
            reset();
            return false;
        }
        // The links go only to an app of this very user.
        if (!SingleInstance::peerIsUser(fd_, ::getuid())) {
            reset();
            return false;
        }
        return true;
    }

    Step fail()
    {
        reset();
        return Step::failed;
    }

    QByteArray path_;
    QByteArray message_;
    int fd_ = -1;
    qsizetype sent_ = 0;
};

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance()
{
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::socketPath() const
{
    return folder_.isEmpty() ? QString() : folder_ + QStringLiteral("/orvalis.instance");
}

QString SingleInstance::lockPath() const
{
    return folder_.isEmpty() ? QString() : folder_ + QStringLiteral("/orvalis.lock");
}

bool SingleInstance::peerIsUser(int fd, uid_t uid)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
           peer.uid == uid;
}

SingleInstance::Role SingleInstance::claim(const QStringList& arguments, int limitMs)
{
    if (folder_.isEmpty()) return Role::first;
    HandOver handOver(socketPath(), encode(arguments));
    QElapsedTimer clock;
    clock.start();
    int pause = 5;
    for (;;) {
        // The lock is taken before anything else, so of any number of starts exactly one wins,
        // and a start that finds the app gone takes over from it.
        if (takeLock()) {
            handOver.reset();
            listen();
            return Role::first;
        }
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0) return Role::unanswered;
        switch (handOver.step(int(std::min<qint64>(left, 100)))) {
        case HandOver::Step::acknowledged:
            return Role::handedOver;
        case HandOver::Step::waiting:
            break;
        case HandOver::Step::failed:
            // Not listening yet, a full backlog, or the app just ended: try again shortly.
            ::poll(nullptr, 0, int(std::min<qint64>(pause, left)));
            pause = std::min(pause * 2, 100);
            break;
        }
    }
}

bool SingleInstance::forward(const QStringList& arguments, int timeoutMilliseconds) const
{
    if (folder_.isEmpty()) return false;
    HandOver handOver(socketPath(), encode(arguments));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = timeoutMilliseconds - clock.elapsed();
        if (left <= 0) return false;
        const HandOver::Step step = handOver.step(int(left));
        if (step != HandOver::Step::waiting) return step == HandOver::Step::acknowledged;
    }
}

bool SingleInstance::takeLock()
{
    if (lockFd_ >= 0) return true;
    if (folder_.isEmpty()) return false;
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    int locked;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(fd);
        return false;
    }
    // Held for the life of the process; the descriptor is closed on exec, so a program the app
    // starts does not keep the lock after the app ends.
    lockFd_ = fd;
    return true;
}

bool SingleInstance::listen()
{
    if (server_) return true;
    if (!takeLock()) return false;
    // Whoever holds the lock owns the socket path: what is there is left over from a run that
    // did not end cleanly.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(maximumConnections);
    if (!server->listen(socketPath())) {
        std::fprintf(stderr, "Orvalis: cannot listen on %s: %s; later starts will not reach this one.\n",
                     qPrintable(socketPath()), qPrintable(server->errorString()));
        delete server;
        return true; // still the one app: the lock is held
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsUser(int(socket->socketDescriptor()), ::getuid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A flood of connections that never finish pushes out the oldest, so the descriptors
        // stay few and a genuine start that arrives later is still read.
        while (connections_.size() >= maximumConnections) close(connections_.first());
        connections_.append(socket);
        pending_.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            read(socket);
            close(socket);
        });
        QTimer::singleShot(connectionDeadlineMs_, socket, [this, socket] { close(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    auto it = pending_.find(socket);
    if (it == pending_.end()) return;
    it->append(socket->readAll());
    QStringList arguments;
    const Parse parse = decode(*it, arguments);
    if (parse == Parse::incomplete && it->size() <= maximumMessageBytes) return;
    if (parse != Parse::complete) {
        // Far more than any start sends, or not a start's message: not ours to act on.
        close(socket);
        return;
    }
    socket->write(&acknowledgement, 1);
    socket->flush();
    close(socket);
    emit received(arguments);
}

void SingleInstance::close(QLocalSocket* socket)
{
    if (!connections_.removeOne(socket)) return;
    pending_.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace orvalis

#include "app/App/Shell/SingleInstance.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvalis {

struct SingleInstance::Connection {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray bytes;
    qint64 acceptedAtMs = 0;
    // Set while the app decides on the request this connection carries.
    quint64 ticket = 0;

    ~Connection()
    {
        notifier.reset();
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// Accepts taken in one turn, so a flood does not hold up the rest of the event loop.
constexpr int maximumAcceptsPerTurn = 64;
constexpr int longestRetryMs = 1000;

int openReserve()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder))
{
    clock_.start();
}

SingleInstance::~SingleInstance()
{
    connections_.clear();
    delete acceptNotifier_;
    if (listenFd_ >= 0) ::close(listenFd_);
    if (reserveFd_ >= 0) ::close(reserveFd_);
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::socketPath() const
{
    return InstanceChannel::socketPath(folder_);
}

QString SingleInstance::lockPath() const
{
    return InstanceChannel::lockPath(folder_);
}

SingleInstance::Role SingleInstance::claim(const QStringList& arguments, int limitMs)
{
    if (folder_.isEmpty()) return Role::first;
    InstanceChannel::Exchange handOver(socketPath(), InstanceChannel::encode(InstanceChannel::Kind::start, arguments), 1);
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
        case InstanceChannel::Exchange::Step::answered:
            if (handOver.answer().at(0) == InstanceChannel::acknowledgement) return Role::handedOver;
            handOver.reset();
            break;
        case InstanceChannel::Exchange::Step::waiting:
            break;
        case InstanceChannel::Exchange::Step::failed:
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
    InstanceChannel::Exchange handOver(socketPath(), InstanceChannel::encode(InstanceChannel::Kind::start, arguments), 1);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = timeoutMilliseconds - clock.elapsed();
        if (left <= 0) return false;
        const auto step = handOver.step(int(left));
        if (step == InstanceChannel::Exchange::Step::answered)
            return handOver.answer().at(0) == InstanceChannel::acknowledgement;
        if (step == InstanceChannel::Exchange::Step::failed) return false;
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
    if (listenFd_ >= 0) return true;
    if (!takeLock()) return false;
    if (!openListener()) {
        std::fprintf(stderr, "Orvalis: cannot listen on %s: %s; later starts will not reach this one.\n",
                     qPrintable(socketPath()), std::strerror(errno));
        return true; // still the one app: the lock is held
    }
    reserveFd_ = openReserve();
    acceptNotifier_ = new QSocketNotifier(qintptr(listenFd_), QSocketNotifier::Read);
    connect(acceptNotifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &SingleInstance::resumeAccepting);
    sweepTimer_ = new QTimer(this);
    sweepTimer_->setSingleShot(true);
    connect(sweepTimer_, &QTimer::timeout, this, &SingleInstance::sweep);
    return true;
}

bool SingleInstance::openListener()
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Whoever holds the lock owns the socket path: what is there is left over from a run that
    // did not end cleanly. The folder is private; the socket is the user's alone besides.
    ::unlink(path.constData());
    // chmod rather than a umask, which other threads would share; the folder keeps others out
    // in between.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::chmod(path.constData(), 0600) == 0;
    // A deep queue keeps a burst of starts against a busy app in order instead of refusing them.
    if (!bound || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    listenFd_ = fd;
    return true;
}

void SingleInstance::acceptPending()
{
    bool onReserve = false;
    for (int i = 0; i < maximumAcceptsPerTurn; ++i) {
        if (int(connections_.size()) >= maximumConnections) {
            // Room is made only for a connection that is waiting for it.
            pollfd queued{listenFd_, POLLIN, 0};
            if (::poll(&queued, 1, 0) != 1) break;
            process();
            if (int(connections_.size()) >= maximumConnections && !makeRoom()) {
                // The rest wait in the kernel's queue until a place frees.
                waitingForRoom_ = true;
                acceptNotifier_->setEnabled(false);
                break;
            }
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if ((errno == EMFILE || errno == ENFILE) && reserveFd_ >= 0) {
                // The reserve's number is free for this accept.
                ::close(reserveFd_);
                reserveFd_ = -1;
                onReserve = true;
                continue;
            }
            // Out of descriptors or kernel memory: try again shortly; never stop listening.
            retryDelayMs_ = std::clamp(retryDelayMs_ * 2, 20, longestRetryMs);
            acceptNotifier_->setEnabled(false);
            retryTimer_->start(retryDelayMs_);
            break;
        }
        retryDelayMs_ = 0;
        admit(fd);
        // One connection at a time on the reserve: it is answered and closed below, which
        // frees the reserve again for the next one still queued.
        if (onReserve) break;
    }
    serviceAll();
}

bool SingleInstance::admit(int fd)
{
    if (!peerIsUser(fd, ::getuid())) {
        ::close(fd);
        return false;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->acceptedAtMs = clock_.elapsed();
    connection->notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    connect(connection->notifier.get(), &QSocketNotifier::activated, this, &SingleInstance::serviceAll);
    connections_.push_back(std::move(connection));
    return true;
}

void SingleInstance::serviceAll()
{
    process();
    schedule();
    deliver();
}

void SingleInstance::process()
{
    // Oldest first, so messages that were waiting together are answered in the order they came.
    std::vector<Connection*> finished;
    std::vector<std::pair<quint64, QStringList>> requests;
    int openRequests = int(std::count_if(connections_.begin(), connections_.end(),
                                         [](const auto& connection) { return connection->ticket != 0; }));
    for (const auto& connection : connections_) {
        if (!service(*connection)) {
            finished.push_back(connection.get());
            continue;
        }
        if (connection->ticket != 0) continue;
        InstanceChannel::Message message;
        const auto parse = InstanceChannel::decode(connection->bytes, message);
        if (parse == InstanceChannel::Parse::incomplete && connection->bytes.size() <= maximumMessageBytes) continue;
        finished.push_back(connection.get());
        // Far more than any start sends, or not a start's message: not ours to act on.
        if (parse != InstanceChannel::Parse::complete) continue;
        if (message.kind == InstanceChannel::Kind::start) {
            (void)::send(connection->fd, &InstanceChannel::acknowledgement, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            undelivered_.push_back(message.arguments);
        } else if (openRequests >= maximumOpenRequests) {
            const QByteArray busy("refused\nOrvalis is already asking about other requests.\n");
            (void)::send(connection->fd, busy.constData(), size_t(busy.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } else {
            finished.pop_back();
            connection->ticket = nextTicket_++;
            ++openRequests;
            requests.emplace_back(connection->ticket, message.arguments);
        }
    }
    for (Connection* connection : finished) closeConnection(connection);
    for (const auto& [ticket, arguments] : requests) emit requested(ticket, arguments);
}

void SingleInstance::deliver()
{
    // Handing a start over can take the app a while (it opens a page); whatever arrives in the
    // meantime is acknowledged before the next start is handed over, so a later start never
    // waits for the app to finish with those before it. A nested event loop in a handler
    // acknowledges too, and leaves the handing over to this loop.
    if (delivering_) return;
    delivering_ = true;
    while (!undelivered_.empty()) {
        const QStringList arguments = undelivered_.front();
        undelivered_.pop_front();
        emit received(arguments);
        if (listenFd_ >= 0 && !retryTimer_->isActive()) acceptPending();
        else serviceAll();
    }
    delivering_ = false;
}

bool SingleInstance::service(Connection& connection)
{
    char buffer[4096];
    // A few reads a turn: a peer that keeps writing cannot hold the loop, the rest comes at the
    // next readiness.
    for (int reads = 0; reads < 32; ++reads) {
        const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            // A waiting request ignores what follows it; past a message's size the message is
            // refused anyway.
            if (connection.ticket != 0) continue;
            connection.bytes.append(buffer, got);
            if (connection.bytes.size() > maximumMessageBytes) return true;
            continue;
        }
        if (got == 0) {
            // Closed by the peer: what it sent in full is still answered, nothing else.
            InstanceChannel::Message message;
            return connection.ticket == 0 &&
                   InstanceChannel::decode(connection.bytes, message) == InstanceChannel::Parse::complete;
        }
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

bool SingleInstance::makeRoom()
{
    // Only a connection that has sent nothing for a while gives up its place, the longest silent
    // first; one that has sent part of a message is being read and keeps it.
    const qint64 now = clock_.elapsed();
    Connection* silent = nullptr;
    for (const auto& connection : connections_) {
        if (connection->ticket != 0 || !connection->bytes.isEmpty()) continue;
        if (now - connection->acceptedAtMs < silentEvictionMs) continue;
        if (!silent || connection->acceptedAtMs < silent->acceptedAtMs) silent = connection.get();
    }
    if (!silent) return false;
    closeConnection(silent);
    return true;
}

void SingleInstance::closeConnection(Connection* connection)
{
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [connection](const auto& held) { return held.get() == connection; });
    if (found == connections_.end()) return;
    connections_.erase(found);
    if (reserveFd_ < 0) reserveFd_ = openReserve();
    if (waitingForRoom_ && int(connections_.size()) < maximumConnections) {
        waitingForRoom_ = false;
        acceptNotifier_->setEnabled(true);
        // Connections already waiting raise no new readiness on some dispatchers: look now.
        QTimer::singleShot(0, this, &SingleInstance::acceptPending);
    }
}

void SingleInstance::resumeAccepting()
{
    if (reserveFd_ < 0) reserveFd_ = openReserve();
    acceptNotifier_->setEnabled(true);
    acceptPending();
}

void SingleInstance::sweep()
{
    // What arrived before the deadline still counts, even when the app was too busy to read it.
    process();
    const qint64 now = clock_.elapsed();
    std::vector<Connection*> late;
    for (const auto& connection : connections_)
        if (connection->ticket == 0 && now - connection->acceptedAtMs >= connectionDeadlineMs_)
            late.push_back(connection.get());
    for (Connection* connection : late) closeConnection(connection);
    // A place given up resumes accepting (closeConnection).
    if (waitingForRoom_) makeRoom();
    schedule();
    deliver();
}

void SingleInstance::schedule()
{
    if (!sweepTimer_) return;
    // Wake for the next deadline, or for the next connection that may give up its place.
    const qint64 now = clock_.elapsed();
    qint64 due = -1;
    for (const auto& connection : connections_) {
        if (connection->ticket != 0) continue;
        qint64 at = connection->acceptedAtMs + connectionDeadlineMs_;
        if (waitingForRoom_ && connection->bytes.isEmpty()) at = std::min(at, connection->acceptedAtMs + silentEvictionMs);
        due = due < 0 ? at : std::min(due, at);
    }
    if (due < 0) sweepTimer_->stop();
    else sweepTimer_->start(int(std::clamp<qint64>(due - now, 1, std::max(1, connectionDeadlineMs_))));
}

void SingleInstance::answer(quint64 ticket, const QByteArray& reply)
{
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [ticket](const auto& connection) { return connection->ticket == ticket; });
    if (found == connections_.end()) return;
    (void)::send((*found)->fd, reply.constData(), size_t(std::min(reply.size(), InstanceChannel::maximumReplyBytes)),
                 MSG_NOSIGNAL | MSG_DONTWAIT);
    closeConnection(found->get());
    schedule();
}

} // namespace orvalis

#pragma once

#include "app/App/Shell/InstanceChannel.h"
#include "app/App/Shell/SingleInstanceFolder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace orvalis {

// One running app per user session. A lock file in a private folder decides who runs: whoever
// holds it is the app and listens on a socket beside it; every later start hands its arguments
// (the links it was opened with, or none for a plain relaunch) to that app and waits for its
// acknowledgement. A later start that gets no answer keeps trying until its time is up and then
// gives up; it never becomes a second app. What arrives is capped and only ever names pages.
// The same socket carries the command-line tool's requests, which the app answers when it has
// decided (see requested()).
//
// The app never stops listening: a failed accept (out of descriptors) is retried, using a
// descriptor kept in reserve for the purpose, and complete messages are answered in the order
// they arrived, each as soon as it is read, however long the app takes over the ones before. When every place is taken, only a connection that has sent nothing for a while
// makes room; a start that has sent its message is always read first.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumArguments = InstanceChannel::maximumArguments;
    static constexpr qsizetype maximumMessageBytes = InstanceChannel::maximumMessageBytes;
    // Connections held at once; beyond this, new ones wait in the kernel's queue.
    static constexpr int maximumConnections = 32;
    // A connection silent this long may be closed to make room for a new one.
    static constexpr int silentEvictionMs = 100;
    // How long a connection may take to deliver its message.
    static constexpr int connectionDeadlineMs = 2000;
    // Requests from the command-line tool waiting for the app's answer at once.
    static constexpr int maximumOpenRequests = 4;
    // How long a later start tries to hand over its arguments.
    static constexpr int handOverLimitMs = 10000;

    enum class Role {
        first,      // this start holds the lock: it is the app
        handedOver, // the running app acknowledged this start's arguments
        unanswered, // the running app did not answer in time; this start must end
    };

    // `folder` holds the lock and the socket; empty when no private folder exists, and then
    // every start runs on its own.
    explicit SingleInstance(QString folder = SingleInstanceFolder::choose(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the app or hands the arguments to it, retrying for up to `limitMs`.
    Role claim(const QStringList& arguments, int limitMs = handOverLimitMs);

    // The two halves of claim(), for tests.
    // Takes the lock and starts answering later starts; false when another start holds it.
    bool listen();
    // One hand-over attempt: true once the running app acknowledged the arguments.
    bool forward(const QStringList& arguments, int timeoutMilliseconds = 2000) const;

    void setConnectionDeadline(int milliseconds) { connectionDeadlineMs_ = milliseconds; }
    // Connections accepted and not yet closed.
    int openConnections() const { return int(connections_.size()); }

    // The reply to the request `ticket`; it closes the connection. Nothing when that
    // connection has gone meanwhile.
    void answer(quint64 ticket, const QByteArray& reply);

    QString folder() const { return folder_; }
    QString socketPath() const;
    QString lockPath() const;

    // True when the process at the other end of the connected socket `fd` runs as `uid`.
    static bool peerIsUser(int fd, uid_t uid) { return InstanceChannel::peerIsUser(fd, uid); }

signals:
    // A later start's arguments, at most maximumArguments of them.
    void received(const QStringList& arguments);
    // A request of the command-line tool; answer(ticket, …) replies to it. Past
    // maximumOpenRequests a request is refused without being signalled.
    void requested(quint64 ticket, const QStringList& request);

private:
    struct Connection;

    bool takeLock();
    bool openListener();
    void acceptPending();
    bool admit(int fd);
    // Reads every connection, oldest first, and answers what is complete; then schedule().
    void serviceAll();
    void process();
    // Hands the acknowledged starts over, oldest first (see received()).
    void deliver();
    // False when the connection is finished and was closed.
    bool service(Connection& connection);
    bool makeRoom();
    void closeConnection(Connection* connection);
    void resumeAccepting();
    // Closes the connections past their deadline, makes room for waiting ones when it may.
    void sweep();
    void schedule();

    QString folder_;
    int lockFd_ = -1;
    int connectionDeadlineMs_ = connectionDeadlineMs;
    int listenFd_ = -1;
    // Held so that an accept refused for want of descriptors can still be made.
    int reserveFd_ = -1;
    int retryDelayMs_ = 0;
    // Every place is taken: new connections wait in the kernel's queue.
    bool waitingForRoom_ = false;
    QSocketNotifier* acceptNotifier_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    QTimer* sweepTimer_ = nullptr;
    QElapsedTimer clock_;
    quint64 nextTicket_ = 1;
    // Starts acknowledged and not yet handed over, oldest first.
    std::deque<QStringList> undelivered_;
    bool delivering_ = false;
    // Open connections, oldest first.
    std::vector<std::unique_ptr<Connection>> connections_;
};

} // namespace orvalis

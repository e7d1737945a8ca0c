#pragma once

#include "app/App/Shell/SingleInstanceFolder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace orvalis {

// One running app per user session. A lock file in a private folder decides who runs: whoever
// holds it is the app and listens on a socket beside it; every later start hands its arguments
// (the links it was opened with, or none for a plain relaunch) to that app and waits for its
// acknowledgement. A later start that gets no answer keeps trying until its time is up and then
// gives up; it never becomes a second app. What arrives is capped and only ever names pages.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumArguments = 16;
    static constexpr qsizetype maximumMessageBytes = 64 * 1024;
    // Connections held at once; a new one beyond this closes the oldest.
    static constexpr int maximumConnections = 32;
    // How long a connection may take to deliver its message.
    static constexpr int connectionDeadlineMs = 2000;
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

    QString socketPath() const;
    QString lockPath() const;

    // True when the process at the other end of the connected socket `fd` runs as `uid`.
    static bool peerIsUser(int fd, uid_t uid);

signals:
    // A later start's arguments, at most maximumArguments of them.
    void received(const QStringList& arguments);

private:
    bool takeLock();
    void accept();
    void read(QLocalSocket* socket);
    void close(QLocalSocket* socket);

    QString folder_;
    int lockFd_ = -1;
    int connectionDeadlineMs_ = connectionDeadlineMs;
    QLocalServer* server_ = nullptr;
    // Open connections, oldest first, with what each has sent so far.
    QList<QLocalSocket*> connections_;
    QHash<QLocalSocket*, QByteArray> pending_;
};

} // namespace orvalis

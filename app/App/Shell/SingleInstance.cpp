#include "app/App/Shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace orvalis {
namespace {

// A start's message: one marker byte, then the arguments as UTF-8, each followed by a NUL byte
// (which no argument can contain). A connection without the marker (a probe) is no start.
constexpr char marker = '\x01';
constexpr char separator = '\0';

QByteArray encode(const QStringList& arguments)
{
    QByteArray message(1, marker);
    for (const QString& argument : arguments.mid(0, SingleInstance::maximumArguments)) {
        message += argument.toUtf8();
        message += separator;
    }
    return message;
}

QStringList decode(const QByteArray& message)
{
    QStringList arguments;
    qsizetype start = 1;
    while (start < message.size() && arguments.size() < SingleInstance::maximumArguments) {
        const qsizetype end = message.indexOf(separator, start);
        if (end < 0) break; // an unterminated tail is a cut-off message
        arguments.append(QString::fromUtf8(message.constData() + start, end - start));
        start = end + 1;
    }
    return arguments;
}

} // namespace

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) return runtime + QStringLiteral("/orvalis.instance");
    return QDir::tempPath() + QStringLiteral("/orvalis-%1.instance").arg(::getuid());
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forward(const QStringList& arguments, int timeoutMilliseconds) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    socket.write(encode(arguments));
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}

bool SingleInstance::listen()
{
    if (server_) return true;
    // Binding replaces whatever is at the path, so first make sure nobody answers there; a
    // socket nobody answers on is left over from a run that did not end cleanly.
    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(socketPath_);

    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        pending_.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finish(socket); });
        read(socket);
        if (socket->state() == QLocalSocket::UnconnectedState) finish(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    auto it = pending_.find(socket);
    if (it == pending_.end()) return;
    it->append(socket->readAll());
    if (it->size() > maximumMessageBytes) {
        // Far more than any start sends: not ours to act on.
        pending_.erase(it);
        socket->abort();
        socket->deleteLater();
    }
}

void SingleInstance::finish(QLocalSocket* socket)
{
    read(socket);
    auto it = pending_.find(socket);
    if (it == pending_.end()) return;
    const QByteArray message = *it;
    pending_.erase(it);
    socket->deleteLater();
    if (message.startsWith(marker)) emit received(decode(message));
}

} // namespace orvalis

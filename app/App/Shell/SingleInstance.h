#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace orvalis {

// One running app per user. The first start listens on a local socket that only its user may
// open; a later start hands its arguments (the links it was opened with, or none for a plain
// relaunch) to the running one and exits. What arrives is capped and only ever names pages.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumArguments = 16;
    static constexpr qsizetype maximumMessageBytes = 64 * 1024;

    // $XDG_RUNTIME_DIR/orvalis.instance, else a per-uid name in the temporary folder.
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the arguments to a running instance; true when one took them.
    bool forward(const QStringList& arguments, int timeoutMilliseconds = 2000) const;
    // Starts answering later starts; a socket left behind by a crashed run is replaced.
    bool listen();

    const QString& socketPath() const { return socketPath_; }

signals:
    // A later start's arguments, at most maximumArguments of them.
    void received(const QStringList& arguments);

private:
    void accept();
    void read(QLocalSocket* socket);
    void finish(QLocalSocket* socket);

    QString socketPath_;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, QByteArray> pending_;
};

} // namespace orvalis

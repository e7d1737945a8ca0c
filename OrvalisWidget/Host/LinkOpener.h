#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace orvalis {

// Hands a page link to the desktop's URL opener (xdg-open) and says when it did not get
// through: no handler for the scheme, or the app's handler failed. xdg-open waits for the
// handler, which passes the link to the running app and returns.
class LinkOpener : public QObject {
    Q_OBJECT
public:
    explicit LinkOpener(QString program = QStringLiteral("xdg-open"), QObject* parent = nullptr);

    void open(const QUrl& url);

signals:
    void opened(const QUrl& url);
    void failed(const QUrl& url, const QString& reason);

private:
    QString program_;
};

} // namespace orvalis

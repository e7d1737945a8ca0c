#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/DevServers/DevServer.h"
#include "platform/runtime/Clock.h"
#endif

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvalis {

class AppModel;
class QuitConfirmation;

// The Dev Servers page: the development servers of the last scan grouped by project, the idle
// ones summed up, and per server links, its folder, and a stop behind a confirmation. Reads
// only the model's projects and acts only through AppModel::stop. Main thread only.
class DevServersView final : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        const Clock* clock = nullptr;                        // the system clock when absent
        std::function<void(const QUrl&)> openUrl;           // the desktop's browser when absent
        std::function<void(const QString& path)> reveal;    // shows a folder in the file manager
    };

    explicit DevServersView(AppModel& model, QWidget* parent = nullptr);
    DevServersView(AppModel& model, Environment environment, QWidget* parent = nullptr);
    ~DevServersView() override;

    // What the last stop reported; empty before the first.
    QString stopped() const { return stopped_; }
    QuitConfirmation* confirmation() const { return confirmation_; }

    // The page's actions, as its buttons and menus call them.
    void askToStop(const DevServer& server);
    void askToStopAllIdle();

private:
    // Shows the model's projects: the figures of the rows already there changed in place when
    // the same servers are listed as before (an open menu stays open), the page built anew
    // otherwise.
    void rebuild();
    void build(const QList<DevProject>& projects, Date now);
    // The servers and everything about them that only a new page shows.
    QString shapeOf(const QList<DevProject>& projects, const QList<DevServer>& idle) const;
    void showStatus(QLabel* status, const DevServer& server, Date now) const;
    QWidget* idleSummary(const QList<DevServer>& idle);
    QWidget* emptyState();
    QWidget* projectCard(const DevProject& project, Date now);
    QWidget* serverRow(const DevServer& server, Date now);

    AppModel& model_;
    Environment env_;
    QVBoxLayout* content_ = nullptr;
    QuitConfirmation* confirmation_ = nullptr;
    QString stopped_;

    // The labels a scan changes in place.
    struct ShownFigures {
        QLabel* idleTitle = nullptr;
        QLabel* idleDetail = nullptr;
        QList<QLabel*> projectMemory;
        QHash<qint32, QLabel*> status;
        QHash<qint32, QLabel*> memory;
    };
    ShownFigures shown_;
    QString shownShape_;
    bool built_ = false;
};

} // namespace orvalis

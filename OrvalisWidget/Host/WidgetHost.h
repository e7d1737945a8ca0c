#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "OrvalisWidget/Provider/HealthProvider.h"
#include "OrvalisWidget/Views/WidgetFamily.h"
#include "platform/linux/widgetcenter/WidgetRegistry.h"
#endif

#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace orvalis {

class WidgetWindow;

// Shows one window per registered widget, asks the provider for their content at start, when
// the snapshot file changes, at each timeline's reload date and when the app signals a reload
// on the session bus, and repaints only when what a widget shows changed. It keeps the
// registry (written atomically) and the login autostart entry in step with the widgets, and
// follows changes others make to the registry; it never writes the snapshot.
class WidgetHost : public QObject {
    Q_OBJECT
public:
    struct Setup {
        const Clock* clock = &Clock::system();
        QString snapshotPath = WidgetShared::snapshotURL();
        QString registryPath = WidgetRegistry::path();
        QString autostartPath;
        QString program;  // what the autostart entry starts
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Opens a page link; the desktop hands it to the app's scheme handler.
        std::function<void(const QUrl&)> openURL;
        // The screens' available areas, primary first; empty: ask Qt.
        std::function<QList<QRect>()> screens;
        // Whether translucent windows are blended; empty: a compositing manager is asked.
        std::function<bool()> compositing;
    };

    explicit WidgetHost(Setup setup, QObject* parent = nullptr);
    ~WidgetHost() override;

    // Reads the registry, shows its widgets and asks for their content.
    void start();

    void addWidget(WidgetFamily family);
    void removeWidget(WidgetWindow* window);

    const std::vector<std::unique_ptr<WidgetWindow>>& windows() const { return windows_; }
    const QList<RegisteredWidget>& registered() const { return registered_; }
    HealthEntry currentEntry() const { return entry_; }
    Date reloadDate() const { return reloadDate_; }
    int timelineRequests() const { return timelineRequests_; }

public slots:
    // Asks the provider for a new timeline and shows its entry where it changed anything.
    void requestTimeline();
    // Asks again when the reload date has come; the timer calls it, tests may too.
    void checkSchedule();

signals:
    void timelineRequested();
    void chooserRequested();
    // Every widget was removed by the user.
    void lastWidgetRemoved();

private slots:
    void onWatchedPathChanged(const QString& path);

private:
    void showRegistered();
    bool saveRegistry();
    void reloadRegistry();
    void watchFiles();
    void warnOnce(const QString& message);
    void armTimer();
    QList<QRect> screens() const;
    QPoint freePosition(WidgetFamily family) const;

    Setup setup_;
    HealthProvider provider_;
    QList<RegisteredWidget> registered_;
    std::vector<std::unique_ptr<WidgetWindow>> windows_;
    // Which registry entry each window shows, by index into registered_ (only our own kind).
    std::vector<qsizetype> entryOfWindow_;
    HealthEntry entry_;
    Date reloadDate_;
    int timelineRequests_ = 0;
    QTimer reloadTimer_;
    // The folders of the registry and the snapshot, and the files themselves (an edit in place
    // changes no folder; an atomic replace drops the file's watch, so it is added again).
    QFileSystemWatcher watcher_;
    // Several change notices in a row (a write, then a rename) read the snapshot once.
    QTimer snapshotChanged_;
    QString lastWarning_;
};

} // namespace orvalis

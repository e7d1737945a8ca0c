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
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace orvalis {

class WidgetWindow;

// Shows one window per registered widget, asks the provider for their content at start, at
// each timeline's reload date and when the app signals a reload on the session bus, and
// repaints only when what a widget shows changed. It keeps the registry (written atomically)
// and the login autostart entry in step with the widgets; it never writes the snapshot.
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
    void onRegistryFolderChanged();

private:
    void showRegistered();
    bool saveRegistry();
    void armTimer();
    QPoint defaultPosition(WidgetFamily family) const;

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
    QFileSystemWatcher registryWatcher_;
};

} // namespace orvalis

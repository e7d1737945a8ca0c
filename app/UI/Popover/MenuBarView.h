#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/AIUsage/AIUsageSummary.h"
#include "app/Core/DevServers/DevServer.h"
#include "app/Core/History/HistoryPoint.h"
#include "app/Core/Values/Metric.h"
#include "app/Core/Values/Sensors.h"
#include "app/Core/Values/SidebarItem.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "app/UI/Popover/MenuBarLists.h"
#include "platform/runtime/Clock.h"
#endif

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <climits>
#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace orvalis {

class MenuBarHeader;
class MenuBarTileView;
class MetricPicker;
class QuitConfirmation;
class TopAppRowView;
class DevServerRowView;
class AlertRowView;

// The panel the tray item opens: the health score, eight live tiles that each open their page,
// the heaviest apps, the development servers and the newest alerts, and a footer that opens
// the main window, Settings or quits. It reads published state through `state` and changes the
// system only through the actions it was given. Main thread only.
class MenuBarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 360;
    static constexpr int padding = 16;
    static constexpr int sectionSpacing = 14;
    static constexpr int gridSpacing = 8;
    // However short the screen, the header, a little of the lists and the footer.
    static constexpr int minimumPanelHeight = 240;
    // A tray click this soon after the panel closed on losing focus was the click that closed it.
    static constexpr qint64 reopenGuardMilliseconds = 300;

    // Everything the panel shows, as published right now.
    struct State {
        SystemSnapshot snapshot = SystemSnapshot::empty(Date{});
        std::optional<SensorsSnapshot> sensors;
        int score = 100;
        QString scoreLabel;
        // The title of the report's first insight, else what the report is still checking;
        // empty when neither (the header then gives the all-clear).
        QString firstInsight;
        QHash<Metric, QList<HistoryPoint>> live;
        QList<DevProject> projects;
        // Newest first.
        QList<RecentAlert> alerts;
        AIUsageSummary ai;
        bool canCheckForUpdates = false;
    };

    struct Environment {
        std::function<State()> state;
        const Clock* clock = nullptr; // the system clock when absent
        std::function<void()> wake;
        std::function<void(SidebarItem)> show;
        std::function<void(const AppUsage&, bool force)> quit;
        std::function<void(const DevServer&)> stop;
        std::function<void()> openSettings;
        // Only where the app updates itself; without it the panel offers no update check.
        std::function<void()> checkForUpdates;
        std::function<void()> terminate;
        // QDesktopServices::openUrl when absent.
        std::function<void(const QUrl&)> openUrl;
    };

    explicit MenuBarView(Environment environment, QWidget* parent = nullptr);
    ~MenuBarView() override;

    // Re-reads the state and redraws every section; the binding calls it on each change.
    void refresh();
    // Opens next to the tray icon (`anchor`, empty when unknown: next to the pointer), or
    // closes when already open.
    void toggle(const QRect& anchor);
    void popUp(const QRect& anchor);
    // Caps the panel's height to fit `available` (a screen's free area); what does not fit
    // scrolls between the header and the footer. popUp does this for the screen it opens on.
    void fitInto(const QRect& available);

    // View state.
    Metric metric() const;
    void setMetric(Metric metric);
    const std::optional<QList<DevServer>>& stopIdle() const { return stopIdle_; }
    QuitConfirmation& quitConfirmation() { return *quitConfirmation_; }

    // Raises the quit confirmation for `app` (nothing is quit until the user confirms).
    void confirmQuit(const AppUsage& app, bool force);
    // Captures the idle servers of this moment and asks before stopping them.
    void requestStopIdle();
    // The stop alert while it is up (tests press its buttons).
    QMessageBox* stopIdleBox() const { return stopIdleBox_; }

    // The parts, for tests and the gallery.
    MenuBarHeader* header() const { return header_; }
    const QList<MenuBarTileView*>& tileViews() const { return tileViews_; }
    MetricPicker* picker() const { return picker_; }
    QList<TopAppRowView*> visibleAppRows() const;
    QWidget* devServersSection() const { return serversSection_; }
    QList<DevServerRowView*> visibleServerRows() const;
    QPushButton* stopIdleButton() const { return stopIdleButton_; }
    QPushButton* moreServersButton() const { return moreButton_; }
    QWidget* alertsSection() const { return alertsSection_; }
    QList<AlertRowView*> visibleAlertRows() const;
    QPushButton* openButton() const { return openButton_; }
    QToolButton* settingsButton() const { return settingsButton_; }
    // None where the app offers no update check.
    QAction* checkForUpdatesAction() const { return checkAction_; }
    QToolButton* quitButton() const { return quitButton_; }
    QScrollArea* scroller() const { return scroller_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* makeTileGrid();
    QWidget* makeTopApps();
    QWidget* makeDevServers();
    QWidget* makeRecentAlerts();
    QWidget* makeFooter();
    void refreshTopApps();
    void openPage(SidebarItem item);
    void finishStopIdle(bool confirmed);
    void fitHeight();
    // The height that shows everything without scrolling.
    int naturalHeight() const;

    Environment env_;
    State state_;
    Metric metric_;
    std::optional<QList<DevServer>> stopIdle_;
    QuitConfirmation* quitConfirmation_ = nullptr;
    QPointer<QMessageBox> stopIdleBox_;

    MenuBarHeader* header_ = nullptr;
    QWidget* body_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QWidget* footer_ = nullptr;
    int heightLimit_ = INT_MAX;
    QList<MenuBarTileView*> tileViews_;
    MetricPicker* picker_ = nullptr;
    QList<TopAppRowView*> appRows_;
    QWidget* serversSection_ = nullptr;
    QList<DevServerRowView*> serverRows_;
    QPushButton* stopIdleButton_ = nullptr;
    QPushButton* moreButton_ = nullptr;
    QWidget* alertsSection_ = nullptr;
    QList<AlertRowView*> alertRows_;
    QPushButton* openButton_ = nullptr;
    QToolButton* settingsButton_ = nullptr;
    QAction* checkAction_ = nullptr;
    QToolButton* quitButton_ = nullptr;
    // Elapsed times and idle states count on while the panel is open.
    QTimer* ticker_ = nullptr;
    // Since the panel last closed because the user clicked elsewhere.
    QElapsedTimer closedByClickElsewhere_;
};

} // namespace orvalis

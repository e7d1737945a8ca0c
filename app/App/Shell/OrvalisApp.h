#pragma once

#include "app/App/Shell/AppDelegate.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace orvalis {

class AgentReportPublisher;
class AgentRequests;
class SingleInstance;
class TrayItem;
class TrayPopover;

// The running app: starts the monitoring core and the updater, shows the tray item and answers
// later starts. Where no tray host exists (a desktop without a status-notifier host, or no
// display at all) the main window opens at start and closing it quits, so the app never runs
// unseen and out of reach. It keeps the command-line tool's report current and answers the
// tool's requests, asking the user first.
class OrvalisApp final : public QObject {
    Q_OBJECT
public:
    explicit OrvalisApp(SingleInstance& instance, QObject* parent = nullptr);
    ~OrvalisApp() override;

    // The app of this process while one runs.
    static OrvalisApp* current();

    // Finishes launching; `links` are the page links the program was started with.
    void start(const QStringList& links);

    AppDelegate& delegate() { return delegate_; }
    // The tray item, absent without a tray host. The popover plugs into its primary action.
    TrayItem* tray() const { return tray_.get(); }
    // Redraws the tray item in the stored label style, after Settings changed it.
    void restyleMenuBar();

private:
    void laterStart(const QStringList& arguments);

    AppDelegate delegate_;
    std::unique_ptr<AgentReportPublisher> agentReport_;
    std::unique_ptr<TrayItem> tray_;
    std::unique_ptr<TrayPopover> popover_;
};

} // namespace orvalis

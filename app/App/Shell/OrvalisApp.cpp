/*
 * Wires the running app together. The constructor starts the shared model and the updater,
 * installs the Settings content factory, publishes the tool's report after each applied pass, and
 * hooks the single-instance channel so that later starts reach laterStart. start() either builds
 * the tray item and its popover or, with no tray host, makes the main window the app's whole
 * lifetime. A file-scope pointer records the live instance for current().
 */
#include "app/App/Shell/OrvalisApp.h"

#include "app/App/Shell/AgentRequests.h"
#include "app/App/Shell/MainWindow.h"
#include "app/App/Shell/SettingsWindow.h"
#include "app/App/Shell/SingleInstance.h"
#include "app/App/Shell/TrayItem.h"
#include "app/App/Shell/Updater.h"
#include "app/App/TrayPopover/TrayPopover.h"
#include "app/App/WidgetPublisher/AgentReportPublisher.h"
#include "app/App/Wiring/MachineParts.h"
#include "app/UI/Settings/SettingsView.h"
#include "platform/runtime/Settings.h"

#include <QApplication>
#include <QMainWindow>

namespace orvalis {
namespace {

OrvalisApp* runningApp = nullptr;

} // namespace

OrvalisApp::OrvalisApp(SingleInstance& instance, QObject* parent)
    : QObject(parent),
      delegate_(Settings::shared(), [](std::optional<SidebarItem> item) { MainWindow::shared().show(item); })
{
    // The destructor clears this pointer only while it still points here, so destroying an older
    // app never clears a newer one.
    runningApp = this;
    useMachineAppIcons();
    // The monitoring core starts before the updater.
    sharedAppModel();
    Updater::shared();
    SettingsWindow::setContentFactory([] { return std::make_unique<SettingsView>(machineSettingsEnvironment()); });
    connect(&instance, &SingleInstance::received, this, &OrvalisApp::laterStart);

    AppModel& model = sharedAppModel();
    agentReport_ = std::make_unique<AgentReportPublisher>();
    // agentReport_ is created just above, so this slot never finds it null.
    connect(&model, &AppModel::passApplied, this,
            [this, &model] { agentReport_->publish(model.report(), model.snapshot(), model.projects()); });
    // Parented to this app, which deletes it; its dialog gets the channel's confirmation limit.
    auto* requests = new AgentRequests(AgentRequests::fromModel(model),
                                       AgentRequests::dialog(InstanceChannel::confirmationLimitMs), this);
    requests->attach(instance);
}

OrvalisApp::~OrvalisApp()
{
    if (runningApp == this) runningApp = nullptr;
}

OrvalisApp* OrvalisApp::current()
{
    return runningApp;
}

void OrvalisApp::start(const QStringList& links)
{
    // Closing windows must not quit while the tray keeps the app reachable.
    QApplication::setQuitOnLastWindowClosed(false);
    if (TrayItem::isAvailable()) {
        tray_ = std::make_unique<TrayItem>(sharedAppModel().menuBar(), Settings::shared());
        connect(tray_.get(), &TrayItem::openRequested, this, [] { MainWindow::shared().show(); });
        connect(tray_.get(), &TrayItem::settingsRequested, this, [] { SettingsWindow::show(); });
        // Queued, so the tray's handler returns before the quit runs.
        connect(tray_.get(), &TrayItem::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        popover_ = std::make_unique<TrayPopover>(sharedAppModel(), Updater::shared());
        popover_->attach(*tray_);
        tray_->show();
        delegate_.applicationDidFinishLaunching();
    } else {
        // Nothing else would ever show the app: the window is its only way in, and its end.
        connect(&MainWindow::shared(), &MainWindow::released, qApp, &QCoreApplication::quit);
        MainWindow::shared().show();
    }
    if (!links.isEmpty()) delegate_.openUrls(links);
}

void OrvalisApp::restyleMenuBar()
{
    if (tray_) tray_->restyle();
}

void OrvalisApp::laterStart(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        const QMainWindow* window = MainWindow::shared().window();
        // No arguments means a plain relaunch: the delegate learns whether the main window already
        // shows.
        delegate_.applicationShouldHandleReopen(window && window->isVisible());
    } else {
        delegate_.openUrls(arguments);
    }
}

} // namespace orvalis

#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/AIUsage/AIUsageSummary.h"
#include "app/Core/Health/HealthReport.h"
#include "app/UI/Popover/MenuBarView.h"
#endif

#include <QObject>

#include <functional>
#include <memory>

namespace orvalis {

class AppModel;
class TrayItem;
class Updater;

// Puts the popover behind the tray item's left click and keeps it fed from the app model, the
// updater and the assistant-usage summary while it is on screen.
class TrayPopover final : public QObject {
    Q_OBJECT
public:
    // Where the AI tile's summary comes from; by default the shared assistant-usage store,
    // whose every refresh redraws the open popover.
    using SummarySource = std::function<AIUsageSummary()>;
    // The health report the header shows; the app model's published report unless a test
    // supplies another.
    using ReportSource = std::function<HealthReport()>;

    TrayPopover(AppModel& model, Updater& updater, ReportSource report = {}, SummarySource ai = {},
                QObject* parent = nullptr);
    ~TrayPopover() override;

    // Makes a left click on the tray item open and close the popover.
    void attach(TrayItem& tray);
    MenuBarView& view() { return *view_; }

    // What the popover shows of the model's published state right now.
    static MenuBarView::State state(const AppModel& model, const Updater& updater, const HealthReport& report,
                                    const AIUsageSummary& ai);

private:
    void scheduleRefresh();

    AppModel& model_;
    Updater& updater_;
    ReportSource report_;
    SummarySource ai_;
    std::unique_ptr<MenuBarView> view_;
    bool refreshQueued_ = false;
};

} // namespace orvalis

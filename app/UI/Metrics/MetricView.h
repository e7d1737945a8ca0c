#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/History/AppTotal.h"
#include "app/Core/History/HistoryPoint.h"
#include "app/Core/History/HistoryRange.h"
#include "app/Core/Values/Metric.h"
#endif

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace orvalis {

class AppListView;
class AppModel;
class Card;
class HistoryStore;
class MetricChart;
class MetricHeaderView;
class RangeAppsView;
class RangePicker;

// What one history load brings back for a stored range.
struct HistoryLoad {
    QList<HistoryPoint> points;
    QList<AppTotal> apps;
};

// The page of one metric: its header, the chart with the range picker, on the GPU page a note,
// and the apps panel (the live list, or the heaviest apps of a stored range). Stored ranges load
// off the main thread; each load is tagged with its range and a generation, and only the
// newest load for the range on screen is shown, so a slow answer never lands under another
// range's heading. A page that is gone when its answer arrives simply never hears of it.
class MetricView final : public QWidget {
    Q_OBJECT
public:
    // Runs the two queries of a load somewhere other than the main thread.
    using Loader = std::function<QFuture<HistoryLoad>(HistoryStore&, Metric chart, Metric ranking, HistoryRange)>;

    MetricView(AppModel& model, Metric metric, QWidget* parent = nullptr);
    ~MetricView() override;

    Metric metric() const { return metric_; }
    HistoryRange range() const { return range_; }
    void setRange(HistoryRange range);
    const QList<HistoryPoint>& historyPoints() const { return historyPoints_; }
    const QList<AppTotal>& topApps() const { return topApps_; }
    // Loads started since the page opened.
    int loadsStarted() const { return generation_; }

    // The page's title: "Battery" on the energy page, else the metric's title.
    static QString pageTitle(Metric metric);
    // True for a sample that reloads a stored range: whole seconds since 1970 at 0 or 1 modulo 60.
    static bool startsMinute(double secondsSince1970);
    // The load used by every page: both queries on one worker thread shared by every page.
    static Loader threadPoolLoader();
    // Replaces the loader (tests hold answers back to deliver them out of order).
    void setLoader(Loader loader) { loader_ = std::move(loader); }

    MetricHeaderView* header() const { return header_; }
    RangePicker* picker() const { return picker_; }
    MetricChart* chart() const { return chart_; }
    QLabel* chartPlaceholder() const { return placeholder_; }
    Card* appsCard() const { return appsCard_; }
    AppListView* appList() const { return appList_; }
    RangeAppsView* rangeApps() const { return rangeApps_; }
    QLabel* rankingNote() const { return rankingNote_; }

signals:
    // A load's answer arrived; `applied` is false when a newer load or another range made it stale.
    void historyArrived(bool applied);

private:
    void loadHistory();
    void sampled();
    void showChart();
    // What the chart's place says when no source measures the page's figure.
    QString unmeasuredText() const;
    void buildAppsCard();

    QPointer<AppModel> model_;
    Metric metric_;
    HistoryRange range_ = HistoryRange::live;
    QList<HistoryPoint> historyPoints_;
    QList<AppTotal> topApps_;
    int generation_ = 0;
    Loader loader_;

    QVBoxLayout* column_ = nullptr;
    MetricHeaderView* header_ = nullptr;
    QLabel* spanLabel_ = nullptr;
    RangePicker* picker_ = nullptr;
    QVBoxLayout* chartLayout_ = nullptr;
    MetricChart* chart_ = nullptr;
    QLabel* placeholder_ = nullptr;
    QLabel* rankingNote_ = nullptr;
    Card* appsCard_ = nullptr;
    AppListView* appList_ = nullptr;
    RangeAppsView* rangeApps_ = nullptr;
};

} // namespace orvalis

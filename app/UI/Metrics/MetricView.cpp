/*
 * A metric page: a scrolling column holding the metric's header view, a chart card with a range
 * picker and either a chart or a placeholder, an explanatory note on the GPU and energy pages, and
 * an apps card. In the live range the chart draws the model's live series again on every
 * liveChanged, and the apps card is a live app list. Any other range loads history through
 * loader_, whose default runs on a one-thread pool. Each load is tagged with a generation and the
 * range, only the newest answer is applied, and a new load starts when a snapshot falls at the
 * start of a minute. Changing the range rebuilds the apps card, redraws the chart and starts a
 * load.
 */
#include "app/UI/Metrics/MetricView.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/History/HistoryStore.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/AppList/AppListView.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/ChartAccessibility.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Metrics/MetricHeaderView.h"
#include "app/UI/Metrics/RangeAppsView.h"
#include "app/UI/Metrics/RangePicker.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QScrollArea>
#include <QThreadPool>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvalis {
namespace {

using Typography::TextStyle;

// How many apps each history load asks the store for.
constexpr int topAppLimit = 10;
// The placeholder's least height, so the chart card keeps some height while no chart is shown.
constexpr int placeholderHeight = 160;

// Neither the GPU nor the power draw has per-app figures on Linux, so their pages rank apps by
// processor.
Metric rankingMetric(Metric metric)
{
    // The GPU and energy pages rank by CPU; the note card built in the constructor tells the user
    // so.
    return metric == Metric::gpu || metric == Metric::energy ? Metric::cpu : metric;
}

QLabel* secondaryText(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    // The placeholder-text role gives these labels the palette's subdued colour.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The queries wait for the history's own queue, which answers one at a time: more threads
// would only wait there, each with a stack and a malloc arena of its own.
QThreadPool& historyLoadPool()
{
    struct OneWorker : QThreadPool {
        OneWorker() { setMaxThreadCount(1); }
    };
    // A function-local static, built on first use and shared by every page, so all history queries
    // run one after another in the order they were queued.
    static OneWorker pool;
    return pool;
}

} // namespace

MetricView::MetricView(AppModel& model, Metric metric, QWidget* parent)
    : QWidget(parent), model_(&model), metric_(metric), loader_(threadPoolLoader())
{
    setWindowTitle(pageTitle(metric));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Always shown, so the content's width does not change as the page grows past the viewport or
    // shrinks back inside it.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    // The page grows and shrinks at its foot as apps come and go: what moves or changes size
    // repaints itself, the rest of the page on screen stays as it is.
    content->setAttribute(Qt::WA_StaticContents);
    column_ = new QVBoxLayout(content);
    const int padding = int(Style::Size::pagePadding);
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(int(Style::Size::sectionSpacing));

    // The header view follows the model on its own; this page only places it.
    header_ = new MetricHeaderView(model, metric, content);
    column_->addWidget(header_);

    // The chart card: the span and the picker, then the chart or its placeholder.
    auto* chartCard = new Card(QString(), Style::Size::cardPadding, content);
    auto* heading = new QHBoxLayout;
    spanLabel_ = new QLabel(chartCard);
    spanLabel_->setTextFormat(Qt::PlainText);
    spanLabel_->setFont(Typography::font(TextStyle::headline));
    heading->addWidget(spanLabel_);
    heading->addStretch(1);
    // The picker starts at the current range; its selectedChanged signal is connected to setRange
    // below.
    picker_ = new RangePicker(range_, chartCard);
    heading->addWidget(picker_);
    chartCard->contentLayout()->addLayout(heading);
    // Created with no points; showChart fills it.
    chart_ = new MetricChart({}, metric, Style::Size::chartHeight, chartCard);
    // The chart, the header and the list repaint on every pass; laid over the card's flat
    // inside, they no longer bring the card and the page under them along.
    installBackdrop(chart_, Backdrop::cardInterior);
    exposeAsChart(chart_);
    placeholder_ = secondaryText(QString(), Typography::font(TextStyle::body), chartCard);
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true); // a history problem names a path of any length
    placeholder_->setMinimumHeight(placeholderHeight);
    // Both are added; showChart keeps exactly one of them visible.
    chartCard->addContent(chart_);
    chartCard->addContent(placeholder_);
    column_->addWidget(chartCard);

    if (metric == Metric::gpu || metric == Metric::energy) {
        auto* note = new Card(QString(), Style::Size::cardPadding, content);
        const QString text =
            metric == Metric::gpu
                ? L10n::tr("Linux does not expose GPU time per app without root, so Orvalis shows the "
                           "whole GPU. The apps below are the heaviest on CPU and memory, which usually "
                           "drive GPU work too.")
                : L10n::tr("Linux does not measure energy per app. The apps below are the heaviest on CPU, "
                           "which draws most of the power.");
        rankingNote_ = secondaryText(text, Typography::font(TextStyle::callout), note);
        note->addContent(rankingNote_);
        column_->addWidget(note);
    }
    // Built before the stretch, so it sits below the chart and any note; later rebuilds insert the
    // new card at the old one's index.
    buildAppsCard();
    column_->addStretch(1);
    scroll->setWidget(content);

    connect(picker_, &RangePicker::selectedChanged, this, &MetricView::setRange);
    // Live samples redraw the chart only while the live range is selected.
    connect(&model, &AppModel::liveChanged, this, [this] {
        if (range_ == HistoryRange::live) showChart();
    });
    connect(&model, &AppModel::snapshotChanged, this, &MetricView::sampled);
    // The first draw, for whatever range the page starts with.
    showChart();
}

MetricView::~MetricView() = default;

QString MetricView::pageTitle(Metric metric)
{
    // The energy page is titled Battery; every other page uses the metric's own title.
    return metric == Metric::energy ? L10n::tr("Battery") : title(metric);
}

bool MetricView::startsMinute(double secondsSince1970)
{
    // Truncates the seconds, then takes them modulo 60 wrapped into 0 to 59: 120.9 gives second 0
    // and 61 gives 1, both true, 62 gives false, and -59 wraps to 1. A non-finite time gives
    // false.
    const auto whole = checkedInteger<int64_t>(std::trunc(secondsSince1970));
    if (!whole) return false;
    const int64_t second = ((*whole % 60) + 60) % 60;
    // Seconds 0 and 1 both count, so a sample that lands a second late still starts the minute's
    // reload.
    return second == 0 || second == 1;
}

MetricView::Loader MetricView::threadPoolLoader()
{
    return [](HistoryStore& store, Metric chart, Metric ranking, HistoryRange range) {
        // The promise is shared between the queued task and the future returned, and is started
        // before it is handed back.
        auto promise = std::make_shared<QPromise<HistoryLoad>>();
        QFuture<HistoryLoad> future = promise->future();
        promise->start();
        // The store is captured by reference, so it has to outlive the queued task.
        historyLoadPool().start([promise, &store, chart, ranking, range] {
            HistoryLoad load;
            // The series and the app ranking come from one task and arrive together as a single
            // result.
            load.points = store.series(chart, range);
            load.apps = store.topApps(ranking, range, topAppLimit);
            promise->addResult(std::move(load));
            promise->finish();
        });
        return future;
    };
}

void MetricView::setRange(HistoryRange range)
{
    // Choosing the range already shown does nothing, so no load is started.
    if (range == range_) return;
    range_ = range;
    // Keeps the picker in step when setRange is called from outside the picker.
    picker_->setSelected(range);
    buildAppsCard();
    showChart();
    loadHistory();
}

void MetricView::sampled()
{
    // Live pages never load history, and nothing happens once the model is gone.
    if (range_ == HistoryRange::live || !model_) return;
    // At most about one reload a minute, timed from the snapshot's own clock.
    if (startsMinute(model_->snapshot().date.secondsSince1970)) loadHistory();
}

void MetricView::loadHistory()
{
    if (range_ == HistoryRange::live || !model_ || !loader_) return;
    // Every load raises the generation, so any answer from an earlier load fails the check below.
    const int generation = ++generation_;
    const HistoryRange range = range_;
    // Parented to the page, and deleted once its answer has been handled.
    auto* watcher = new QFutureWatcher<HistoryLoad>(this);
    // The watcher goes with the page, so an answer for a page that is gone reaches nobody.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, range] {
        watcher->deleteLater();
        // Applied only if no later load has started, the range is unchanged and a result exists:
        // with loads 3 and 4 outstanding, load 3's answer is dropped.
        const bool current = generation == generation_ && range == range_ && watcher->future().resultCount() > 0;
        if (current) {
            const HistoryLoad load = watcher->result();
            historyPoints_ = load.points;
            topApps_ = load.apps;
            showChart();
            if (rangeApps_) rangeApps_->setApps(topApps_);
        }
        // Emitted for every finished load; the flag tells whether its answer was applied.
        emit historyArrived(current);
    });
    watcher->setFuture(loader_(model_->history(), metric_, rankingMetric(metric_), range));
}

QString MetricView::unmeasuredText() const
{
    if (!model_) return L10n::tr("Not measured on this computer");
    const SystemSnapshot& snapshot = model_->snapshot();
    // The GPU and energy pages name the exact cause before falling back to the generic text.
    if (metric_ == Metric::gpu && !snapshot.gpu.found) return L10n::tr("No GPU found");
    if (metric_ == Metric::energy && !snapshot.battery.present) return L10n::tr("No battery");
    return L10n::tr("Not measured on this computer");
}

void MetricView::showChart()
{
    spanLabel_->setText(span(range_));
    const bool live = range_ == HistoryRange::live;
    // The live range draws the model's series for this metric; every other range draws the last
    // applied history.
    const QList<HistoryPoint> points = live && model_ ? model_->live().value(metric_) : historyPoints_;
    // NaN points are stretches nobody measured; a chart of nothing but those would be empty.
    const auto measured = std::count_if(points.cbegin(), points.cend(),
                                        [](const HistoryPoint& point) { return std::isfinite(point.value); });
    // At least two finite points are needed to draw a line.
    const bool enough = measured >= 2;
    chart_->setVisible(enough);
    placeholder_->setVisible(!enough);
    // Otherwise the placeholder explains why, in this order: three points, all NaN, give the
    // not-measured text; a single finite point in the live range gives "Collecting…"; then any
    // history problem; then the no-history text.
    if (enough) {
        chart_->setPoints(points);
        setSpokenName(*chart_, chartSummary(spoken({title(metric_), span(range_)}), points,
                                            [metric = metric_](double value) { return Format::value(value, metric); }));
    } else if (points.size() >= 2 && measured == 0)
        placeholder_->setText(unmeasuredText());
    else if (live)
        placeholder_->setText(L10n::tr("Collecting\u2026"));
    else if (const auto problem = model_ ? model_->history().problem() : std::nullopt)
        placeholder_->setText(*problem); // empty because nothing can be saved: say why
    else
        placeholder_->setText(L10n::tr("No history yet for this range. Orvalis records one point a minute "
                                        "while it runs."));
}

void MetricView::buildAppsCard()
{
    // Remembers the old card's index so the new card takes its place; on the first call this is
    // the end of the column, before the stretch is added.
    const int position = appsCard_ ? column_->indexOf(appsCard_) : column_->count();
    // Deleting the card takes its child list with it, so both list pointers are cleared before
    // anything else uses them.
    delete appsCard_;
    appList_ = nullptr;
    rangeApps_ = nullptr;
    QWidget* content = column_->parentWidget();
    if (range_ == HistoryRange::live) {
        appsCard_ = new Card(QString(), Style::Size::cardPadding, content);
        if (model_) {
            // The live list ranks apps by the ranking metric, while its bars show the page's own
            // metric.
            appList_ = new AppListView(*model_, rankingMetric(metric_), std::nullopt, appsCard_);
            appList_->setBarMetric(metric_);
            installBackdrop(appList_->tree()->viewport(), Backdrop::cardInterior);
            // Its counts change on nearly every pass.
            installBackdrop(appList_->summaryLabel(), Backdrop::cardInterior);
            appsCard_->addContent(appList_);
        }
    } else {
        appsCard_ = new Card(L10n::tr("Heaviest apps on average, ") + span(range_).toLower(), Style::Size::cardPadding,
                             content);
        rangeApps_ = new RangeAppsView(rankingMetric(metric_), metric_, appsCard_);
        // Starts with the apps from the last applied load; loadHistory refills it when the new
        // range's answer arrives.
        rangeApps_->setApps(topApps_);
        appsCard_->addContent(rangeApps_);
    }
    column_->insertWidget(position, appsCard_);
}

} // namespace orvalis

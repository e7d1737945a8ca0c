/*
 * Gates the widget snapshot by sample time and hands building and writing to a serial queue.
 * publish may start a configuration query, whose answer is posted back to the main executor to
 * tell the shared WidgetThrottle whether any widget is installed. The throttle admits or refuses
 * each write by time and by a content key, and says whether a reload is due. The queued task adds
 * the tiles, writes the file and reloads the timelines only after a successful write.
 */
#include "app/App/WidgetPublisher/WidgetPublisher.h"

namespace orvalis {

WidgetPublisher::WidgetPublisher(WidgetCenter& center, MainExecutor& main, QString snapshotPath)
    : center_(center), main_(main), snapshotPath_(std::move(snapshotPath))
{
}

WidgetPublisher::~WidgetPublisher() = default;

void WidgetPublisher::publish(const HealthReport& report, const SystemSnapshot& snapshot, HistoryStore& history)
{
    publish(report, snapshot, [&history](Metric metric, int minutes) { return history.recent(metric, minutes); });
}

void WidgetPublisher::checkConfigurations()
{
    // The answer is posted to the main executor, so the throttle is changed only there.
    std::weak_ptr<WidgetThrottle> weak = throttle_;
    MainExecutor& main = main_;
    center_.getCurrentConfigurations([weak, &main](std::optional<QList<WidgetConfiguration>> configurations) {
        // A failed query (no list) counts as no widgets, just like an empty list.
        const bool installed = configurations && !configurations->isEmpty();
        main.post([weak, installed] {
            if (const auto throttle = weak.lock()) throttle->setHasWidgets(installed);
        });
    });
}

void WidgetPublisher::publish(const HealthReport& report, const SystemSnapshot& snapshot,
                              WidgetContent::RecentPoints recent)
{
    const Date now = snapshot.date;
    // The answer comes later, so the very first call never writes.
    if (throttle_->startConfigurationCheck(now)) checkConfigurations();

    QStringList titles;
    for (const Insight& insight : report.insights.mid(0, WidgetContent::maxFixes)) titles.append(insight.title);
    const QString label = report.label();
    // The content key is built only from the score, the label and the first maxFixes titles. An
    // empty result from the throttle ends the pass before anything is built.
    const auto write = throttle_->admitWrite(now, WidgetThrottle::contentKey(report.score, label, titles));
    if (!write) return;

    WidgetSnapshot widget;
    widget.date = now;
    widget.score = report.score;
    widget.label = label;
    widget.checking = report.checkingText();
    widget.fixes = WidgetContent::fixes(report.insights);
    widget.apps = WidgetContent::topApps(snapshot.apps);

    // Only the figures the tiles read travel to the queue, not the process list.
    SystemSnapshot figures = SystemSnapshot::empty(now);
    figures.cpu = snapshot.cpu;
    figures.memory = snapshot.memory;
    figures.network = snapshot.network;
    std::optional<VolumeInfo> volume;
    if (!snapshot.disk.volumes.isEmpty()) volume = snapshot.disk.volumes.constFirst();

    queue_.async([this, widget = std::move(widget), figures = std::move(figures), volume = std::move(volume),
                  recent = std::move(recent), reload = write->reload]() mutable {
        // The tiles are made here from the trimmed figures and the recent callback, so the history
        // is read on the queue's thread.
        widget.tiles = WidgetContent::tiles(figures, volume, recent);
        // An unencodable figure or a failed write leaves the old file; the reload waits for
        // the next change of content.
        if (!WidgetShared::writeSnapshot(widget, snapshotPath_)) return;
        if (reload) center_.reloadAllTimelines();
    });
}

void WidgetPublisher::waitUntilIdle()
{
    queue_.sync([] {});
}

} // namespace orvalis

/*
 * Keeps the desktop widgets in step with registered_. showRegistered rebuilds one window per
 * registry entry of our kind, and every change (an add, a remove, a drag, another process editing
 * the file) passes through saveRegistry or reloadRegistry and then a rebuild. Content flows the
 * other way: requestTimeline reads an entry from the provider, stores it in entry_ and hands it to
 * the windows only when it would look different. One timer debounces snapshot notices; the other
 * waits for the reload date in steps of at most a minute.
 */
#include "OrvalisWidget/Host/WidgetHost.h"

#include "OrvalisWidget/Host/AutostartEntry.h"
#include "OrvalisWidget/Host/CompositingManager.h"
#include "OrvalisWidget/Host/WidgetPlacement.h"
#include "OrvalisWidget/Host/WidgetWindow.h"
#include "OrvalisWidget/Provider/PageLink.h"
#include "OrvalisWidget/Views/HealthWidgetContent.h"
#include "platform/linux/widgetcenter/LinuxWidgetCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

// The app writes the snapshot with a rename; the notices of one write settle within this.
constexpr int snapshotSettleMs = 200;
// The timer is armed for at most this long and checks the clock again, so a wall clock that
// was changed (or a machine that slept) delays a reload by at most this much.
constexpr double longestWait = 60;

// Entries of another kind, or with a family string this code does not parse, stay in registered_
// and are written back, but they are never shown.
bool isOurs(const RegisteredWidget& widget)
{
    return widget.configuration.kind == QLatin1String(OrvalisWidget::kind) &&
           widgetFamilyFrom(widget.configuration.family).has_value();
}

// Whether showing `next` instead of `shown` changes any pixel: the snapshot, or its staleness.
bool showsDifferently(const HealthEntry& shown, const HealthEntry& next)
{
    if (shown.snapshot != next.snapshot) return true;
    // Here the snapshots are equal, and with none on either side nothing can differ. Otherwise the
    // same snapshot may cross the staleness line between the two read times, and that changes what
    // is drawn.
    if (!next.snapshot) return false;
    return HealthWidgetContent::isStale(shown.snapshot->date, shown.date) !=
           HealthWidgetContent::isStale(next.snapshot->date, next.date);
}

} // namespace

WidgetHost::WidgetHost(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), provider_(*setup_.clock, setup_.snapshotPath)
{
    if (setup_.autostartPath.isEmpty()) setup_.autostartPath = AutostartEntry::path();
    if (!setup_.compositing) setup_.compositing = compositingManagerRunning;
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, &WidgetHost::checkSchedule);
    // Restarting this single-shot timer on each notice means a burst of notices ends in one read.
    snapshotChanged_.setSingleShot(true);
    snapshotChanged_.setInterval(snapshotSettleMs);
    connect(&snapshotChanged_, &QTimer::timeout, this, &WidgetHost::requestTimeline);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &WidgetHost::onWatchedPathChanged);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &WidgetHost::onWatchedPathChanged);
}

WidgetHost::~WidgetHost() = default;

void WidgetHost::start()
{
    // An empty service name matches the reload signal from any sender. Without a bus connection,
    // updates still come from file notices and the timer.
    if (setup_.bus.isConnected()) {
        setup_.bus.connect(QString(), QString::fromLatin1(LinuxWidgetCenter::reloadPath),
                           QString::fromLatin1(LinuxWidgetCenter::reloadInterface),
                           QString::fromLatin1(LinuxWidgetCenter::reloadSignal), this, SLOT(requestTimeline()));
    }
    const WidgetRegistry::Reading reading = WidgetRegistry::inspect(setup_.registryPath);
    if (!reading.widgets) warnOnce(QStringLiteral("cannot read the widget registry %1: %2").arg(setup_.registryPath, reading.problem));
    registered_ = reading.widgets.value_or(QList<RegisteredWidget>{});
    // Watching starts before the windows exist, and the windows exist before requestTimeline runs,
    // so the first entry that differs reaches them.
    watchFiles();
    showRegistered();
    requestTimeline();
}

void WidgetHost::showRegistered()
{
    // A window may be asking for this from its own menu; it goes once that call has returned.
    for (auto& window : windows_) {
        window->hide();
        // release hands the window to deferred deletion, so clearing windows_ does not destroy a
        // window whose handler is still on the stack.
        window.release()->deleteLater();
    }
    windows_.clear();
    entryOfWindow_.clear();
    const bool translucent = setup_.compositing();
    const QList<QRect> areas = screens();
    bool placedNew = false;
    for (qsizetype i = 0; i < registered_.size(); ++i) {
        if (!isOurs(registered_[i])) continue;
        const WidgetFamily family = *widgetFamilyFrom(registered_[i].configuration.family);
        const QSize size = widgetSize(family).toSize();
        if (!registered_[i].position) {
            // freePosition reads registered_, so a widget placed earlier in this loop already
            // counts as occupied for the next one.
            registered_[i].position = freePosition(family);
            placedNew = true;
        } else if (const QPoint shown = WidgetPlacement::onScreen(*registered_[i].position, size, areas);
                   shown != *registered_[i].position) {
            registered_[i].position = shown;
            placedNew = true;
        }
        auto window = std::make_unique<WidgetWindow>(family, translucent);
        WidgetWindow* raw = window.get();
        window->setEntry(entry_);
        window->move(*registered_[i].position);
        connect(raw, &WidgetWindow::pageClicked, this, [this](const QString& page) {
            const QUrl url = WidgetShared::pageURL(page);
            if (url.isValid() && setup_.openURL) setup_.openURL(url);
        });
        connect(raw, &WidgetWindow::movedByUser, this, [this, raw](const QPoint& position) {
            // Finds this window's slot to learn which registry entry it shows. The window reports
            // a move only on release, so the file is written once per drag.
            for (std::size_t w = 0; w < windows_.size(); ++w) {
                if (windows_[w].get() != raw) continue;
                registered_[entryOfWindow_[w]].position = position;
                saveRegistry();
            }
        });
        connect(raw, &WidgetWindow::addRequested, this, &WidgetHost::chooserRequested);
        connect(raw, &WidgetWindow::removeRequested, this, [this, raw] { removeWidget(raw); });
        window->show();
        windows_.push_back(std::move(window));
        entryOfWindow_.push_back(i);
    }
    // Places given here (to widgets added by another host process, or pulled back onto a
    // screen) are kept.
    if (placedNew) saveRegistry();
}

void WidgetHost::addWidget(WidgetFamily family)
{
    // The position is chosen before the append, so the new widget's own rectangle is not among the
    // occupied ones.
    RegisteredWidget widget{{QString::fromLatin1(OrvalisWidget::kind), rawValue(family)}, freePosition(family)};
    registered_.append(widget);
    saveRegistry();
    showRegistered();
}

void WidgetHost::removeWidget(WidgetWindow* window)
{
    for (std::size_t w = 0; w < windows_.size(); ++w) {
        if (windows_[w].get() != window) continue;
        // The method returns right after the rebuild, because showRegistered has replaced windows_
        // and entryOfWindow_ underneath this loop.
        registered_.removeAt(entryOfWindow_[w]);
        saveRegistry();
        showRegistered();
        // windows_ now holds only shown widgets of our kind, so the signal fires when none of
        // those remain, even if entries of other kinds are still registered.
        if (windows_.empty()) emit lastWidgetRemoved();
        return;
    }
}

bool WidgetHost::saveRegistry()
{
    const bool saved = WidgetRegistry::write(setup_.registryPath, registered_);
    if (!saved) warnOnce(QStringLiteral("cannot write the widget registry %1").arg(setup_.registryPath));
    const bool anyOurs = std::any_of(registered_.cbegin(), registered_.cend(), isOurs);
    AutostartEntry::update(setup_.autostartPath, setup_.program, anyOurs);
    // An atomic write replaces the file and drops its watch; watching again adds the watch back.
    watchFiles();
    return saved;
}

void WidgetHost::watchFiles()
{
    QStringList paths;
    for (const QString& file : {setup_.registryPath, setup_.snapshotPath}) {
        const QString folder = QFileInfo(file).absolutePath();
        // Only existing paths can be watched, and a folder shared by both files is listed once. A
        // file that appears later is picked up at the next folder notice, since that notice calls
        // this method again.
        if (!paths.contains(folder) && QFileInfo(folder).isDir()) paths.append(folder);
        if (QFileInfo(file).isFile()) paths.append(file);
    }
    const QStringList watched = watcher_.directories() + watcher_.files();
    for (const QString& path : paths) {
        if (!watched.contains(path)) watcher_.addPath(path);
    }
}

void WidgetHost::onWatchedPathChanged(const QString& path)
{
    // Watches are restored first, because the notice may be for a file that was just replaced and
    // is no longer watched.
    watchFiles();
    const QString snapshotFolder = QFileInfo(setup_.snapshotPath).absolutePath();
    if (path == setup_.snapshotPath || path == snapshotFolder) snapshotChanged_.start();
    // When both files share a folder, one folder notice both schedules a snapshot read and rereads
    // the registry.
    if (path == setup_.registryPath || path == QFileInfo(setup_.registryPath).absolutePath()) reloadRegistry();
}

void WidgetHost::reloadRegistry()
{
    // Another host process (`--add`) or the user may have changed the registry.
    const WidgetRegistry::Reading reading = WidgetRegistry::inspect(setup_.registryPath);
    if (reading.missing && !windows_.empty()) {
        // The widgets are still on the desktop; the file that remembers them comes back.
        warnOnce(QStringLiteral("the widget registry %1 was removed; writing it again for the %2 widgets shown")
                     .arg(setup_.registryPath)
                     .arg(windows_.size()));
        // Writes back registered_, which still matches the windows on screen, instead of clearing
        // the desktop.
        saveRegistry();
        return;
    }
    if (!reading.widgets) {
        warnOnce(QStringLiteral("cannot read the widget registry %1: %2; the widgets shown stay as they are")
                     .arg(setup_.registryPath, reading.problem));
        return;
    }
    // A good read clears the remembered warning, so the same fault is logged again if it comes
    // back later.
    lastWarning_.clear();
    // A notice caused by this host's own write reads back equal and stops here, with no rebuild.
    if (*reading.widgets == registered_) return;
    registered_ = *reading.widgets;
    showRegistered();
    // Nothing is written back, because the change came from the file; only the autostart entry has
    // to follow it.
    AutostartEntry::update(setup_.autostartPath, setup_.program, std::any_of(registered_.cbegin(), registered_.cend(), isOurs));
}

void WidgetHost::warnOnce(const QString& message)
{
    // The same fault seen at every change notice is said once.
    if (message == lastWarning_) return;
    lastWarning_ = message;
    qCWarning(widgetProviderLog, "%s", qUtf8Printable(message));
}

void WidgetHost::requestTimeline()
{
    ++timelineRequests_;
    const HealthTimeline timeline = provider_.timeline({});
    reloadDate_ = timeline.reloadAfter;
    if (!timeline.entries.isEmpty()) {
        const HealthEntry& next = timeline.entries.first();
        const bool changed = showsDifferently(entry_, next);
        // The entry's date is the read time, so entry_ is replaced even when nothing visible
        // changed. Later staleness checks then compare against the newest read.
        entry_ = next;
        if (changed) {
            for (const auto& window : windows_) window->setEntry(entry_);
        }
    }
    armTimer();
    emit timelineRequested();
}

void WidgetHost::checkSchedule()
{
    if (setup_.clock->now().secondsSince1970 >= reloadDate_.secondsSince1970) requestTimeline();
    else armTimer();
}

void WidgetHost::armTimer()
{
    const double wait = reloadDate_.secondsSince1970 - setup_.clock->now().secondsSince1970;
    // For example, a reload 90 s away arms 60 s, and checkSchedule then arms the remaining 30. A
    // past date arms 0, and a non-finite difference arms the 60 s cap.
    const double bounded = std::isfinite(wait) ? std::clamp(wait, 0.0, longestWait) : longestWait;
    reloadTimer_.start(int(std::ceil(bounded * 1000)));
}

QList<QRect> WidgetHost::screens() const
{
    if (setup_.screens) return setup_.screens();
    QList<QRect> areas;
    // The primary screen goes first because freePosition tries screens in order. An area reported
    // twice is kept once.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (!areas.contains(screen->availableGeometry())) areas.append(screen->availableGeometry());
    }
    return areas;
}

QPoint WidgetHost::freePosition(WidgetFamily family) const
{
    QList<QRect> occupied;
    for (const RegisteredWidget& widget : registered_) {
        if (!isOurs(widget) || !widget.position) continue;
        occupied.append(QRect(*widget.position, widgetSize(*widgetFamilyFrom(widget.configuration.family)).toSize()));
    }
    return WidgetPlacement::freePosition(widgetSize(family).toSize(), occupied, screens());
}

} // namespace orvalis

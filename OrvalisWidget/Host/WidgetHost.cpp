#include "OrvalisWidget/Host/WidgetHost.h"

#include "OrvalisWidget/Host/AutostartEntry.h"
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

constexpr int screenMargin = 24;
// The timer is armed for at most this long and checks the clock again, so a wall clock that
// was changed (or a machine that slept) delays a reload by at most this much.
constexpr double longestWait = 60;

bool isOurs(const RegisteredWidget& widget)
{
    return widget.configuration.kind == QLatin1String(OrvalisWidget::kind) &&
           widgetFamilyFrom(widget.configuration.family).has_value();
}

// Whether showing `next` instead of `shown` changes any pixel: the snapshot, or its staleness.
bool showsDifferently(const HealthEntry& shown, const HealthEntry& next)
{
    if (shown.snapshot != next.snapshot) return true;
    if (!next.snapshot) return false;
    return HealthWidgetContent::isStale(shown.snapshot->date, shown.date) !=
           HealthWidgetContent::isStale(next.snapshot->date, next.date);
}

} // namespace

WidgetHost::WidgetHost(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), provider_(*setup_.clock, setup_.snapshotPath)
{
    if (setup_.autostartPath.isEmpty()) setup_.autostartPath = AutostartEntry::path();
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, &WidgetHost::checkSchedule);
    connect(&registryWatcher_, &QFileSystemWatcher::directoryChanged, this, &WidgetHost::onRegistryFolderChanged);
}

WidgetHost::~WidgetHost() = default;

void WidgetHost::start()
{
    if (setup_.bus.isConnected()) {
        setup_.bus.connect(QString(), QString::fromLatin1(LinuxWidgetCenter::reloadPath),
                           QString::fromLatin1(LinuxWidgetCenter::reloadInterface),
                           QString::fromLatin1(LinuxWidgetCenter::reloadSignal), this, SLOT(requestTimeline()));
    }
    registered_ = WidgetRegistry::read(setup_.registryPath).value_or(QList<RegisteredWidget>{});
    const QString folder = QFileInfo(setup_.registryPath).absolutePath();
    if (QFileInfo(folder).isDir()) registryWatcher_.addPath(folder);
    showRegistered();
    requestTimeline();
}

void WidgetHost::showRegistered()
{
    // A window may be asking for this from its own menu; it goes once that call has returned.
    for (auto& window : windows_) {
        window->hide();
        window.release()->deleteLater();
    }
    windows_.clear();
    entryOfWindow_.clear();
    bool placedNew = false;
    for (qsizetype i = 0; i < registered_.size(); ++i) {
        if (!isOurs(registered_[i])) continue;
        const WidgetFamily family = *widgetFamilyFrom(registered_[i].configuration.family);
        auto window = std::make_unique<WidgetWindow>(family);
        WidgetWindow* raw = window.get();
        window->setEntry(entry_);
        if (!registered_[i].position) {
            registered_[i].position = defaultPosition(family);
            placedNew = true;
        }
        window->move(*registered_[i].position);
        connect(raw, &WidgetWindow::pageClicked, this, [this](const QString& page) {
            const QUrl url = WidgetShared::pageURL(page);
            if (url.isValid() && setup_.openURL) setup_.openURL(url);
        });
        connect(raw, &WidgetWindow::movedByUser, this, [this, raw](const QPoint& position) {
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
    // Widgets added without a place (by another host process) keep the one they got here.
    if (placedNew) saveRegistry();
}

void WidgetHost::addWidget(WidgetFamily family)
{
    RegisteredWidget widget{{QString::fromLatin1(OrvalisWidget::kind), rawValue(family)}, defaultPosition(family)};
    registered_.append(widget);
    saveRegistry();
    showRegistered();
}

void WidgetHost::removeWidget(WidgetWindow* window)
{
    for (std::size_t w = 0; w < windows_.size(); ++w) {
        if (windows_[w].get() != window) continue;
        registered_.removeAt(entryOfWindow_[w]);
        saveRegistry();
        showRegistered();
        if (windows_.empty()) emit lastWidgetRemoved();
        return;
    }
}

bool WidgetHost::saveRegistry()
{
    const bool saved = WidgetRegistry::write(setup_.registryPath, registered_);
    const bool anyOurs = std::any_of(registered_.cbegin(), registered_.cend(), isOurs);
    AutostartEntry::update(setup_.autostartPath, setup_.program, anyOurs);
    const QString folder = QFileInfo(setup_.registryPath).absolutePath();
    if (!registryWatcher_.directories().contains(folder) && QFileInfo(folder).isDir()) registryWatcher_.addPath(folder);
    return saved;
}

void WidgetHost::onRegistryFolderChanged()
{
    // Another host process (`--add`) may have changed the registry; show what it says now.
    const auto now = WidgetRegistry::read(setup_.registryPath);
    if (!now || *now == registered_) return;
    registered_ = *now;
    showRegistered();
    AutostartEntry::update(setup_.autostartPath, setup_.program, std::any_of(now->cbegin(), now->cend(), isOurs));
}

void WidgetHost::requestTimeline()
{
    ++timelineRequests_;
    const HealthTimeline timeline = provider_.timeline({});
    reloadDate_ = timeline.reloadAfter;
    if (!timeline.entries.isEmpty()) {
        const HealthEntry& next = timeline.entries.first();
        const bool changed = showsDifferently(entry_, next);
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
    const double bounded = std::isfinite(wait) ? std::clamp(wait, 0.0, longestWait) : longestWait;
    reloadTimer_.start(int(std::ceil(bounded * 1000)));
}

QPoint WidgetHost::defaultPosition(WidgetFamily family) const
{
    // New widgets go in a column down the right edge of the screen, below the ones shown, and
    // start a new column to the left when the screen is full.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size = widgetSize(family).toSize();
    QPoint position(available.right() + 1 - screenMargin - size.width(), available.top() + screenMargin);
    for (const auto& window : windows_) {
        position.ry() += window->height() + screenMargin;
        if (position.y() + size.height() > available.bottom()) {
            position = QPoint(position.x() - size.width() - screenMargin, available.top() + screenMargin);
        }
    }
    return position;
}

} // namespace orvalis

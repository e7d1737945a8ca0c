/*
 * Keeps the coding assistants' usage summary current. A timer fires first after a short delay and
 * then at a steady interval, and each firing runs one scan on the serial queue. The scan reads the
 * logs through a shared reader and posts its summary back to the main thread, where `publish`
 * stores it and then checks the Codex plan limits. A QPointer drops the result if the store has
 * gone by then. Each plan window alerts once, because its reset time is remembered in settings
 * under a key for its length.
 */
#include "app/Model/AIUsageStore.h"

#include "app/Core/Values/Format.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Alerts/AlertEngine.h"
#include "app/Core/Values/L10n.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace orvalis {

namespace {

std::chrono::milliseconds milliseconds(double seconds)
{
    // For example, 5 s gives 5000 ms and 300 s gives 300000 ms.
    return std::chrono::milliseconds(integerOr<qint64>(seconds * 1000, 0));
}

} // namespace

AIUsageStore::AIUsageStore(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)),
      queue_(std::make_unique<SerialQueue>("Orvalis.aiUsage"))
{
    Q_ASSERT(environment_.settings);
    if (!environment_.clock) environment_.clock = &Clock::system();
    if (!environment_.mainExecutor) environment_.mainExecutor = &MainExecutor::application();
    // The default reader reports nothing, so a store built without one still publishes an empty
    // summary.
    if (!environment_.open) environment_.open = [] {
        return Reader{[](Date) { return AIScanStats{}; }, [](int, Date) { return AIUsageSummary{}; }};
    };
}

AIUsageStore::~AIUsageStore()
{
    // Joined before the other members go, so a scan in flight finishes against a live reader. The
    // result it posts then finds the weak pointer null.
    queue_.reset();
}

void AIUsageStore::setOnAlert(std::function<void(const HealthAlert&)> onAlert)
{
    onAlert_ = std::move(onAlert);
}

void AIUsageStore::start()
{
    if (timer_) return;
    timer_ = new QTimer(this);
    // Half a minute either way is fine, so the system may bundle this wake-up with others.
    timer_->setTimerType(Qt::VeryCoarseTimer);
    timer_->setInterval(milliseconds(firstRefreshDelay));
    connect(timer_, &QTimer::timeout, this, [this] {
        // The first firing comes after the short delay. From then on the steady interval is kept,
        // and the check sets it only once.
        if (timer_->interval() != milliseconds(refreshInterval).count()) timer_->setInterval(milliseconds(refreshInterval));
        refresh();
    });
    timer_->start();
}

void AIUsageStore::refresh()
{
    // Cleared only in `publish`, so requests made before the posted result arrives are ignored.
    if (isScanning_) return;
    isScanning_ = true;
    emit isScanningChanged();
    // Opening the reader opens its cache; that happens here, on the main thread, once.
    if (!reader_) reader_ = std::make_shared<const Reader>(environment_.open());

    const Clock* clock = environment_.clock;
    MainExecutor* main = environment_.mainExecutor;
    const QPointer<AIUsageStore> weak(this);
    // The worker captures only copies and a weak pointer, never `this`.
    queue_->async([reader = reader_, clock, main, weak] {
        const AIScanStats stats = reader->refresh(clock->now());
        // Summarised after the refresh, so the just-scanned logs are included.
        AIUsageSummary summary = reader->summary(summaryDays, clock->now());
        summary.lastScan = stats;
        main->post([weak, summary = std::move(summary)]() mutable {
            if (weak) weak->publish(std::move(summary));
        });
    });
}

void AIUsageStore::publish(AIUsageSummary summary)
{
    summary_ = std::move(summary);
    isScanning_ = false;
    emit summaryChanged();
    emit isScanningChanged();
    checkPlanLimits();
}

QString AIUsageStore::lastResetKey(qint64 windowMinutes)
{
    return QStringLiteral("aiPlanLimit.lastReset.") + QString::number(windowMinutes);
}

QString AIUsageStore::alertTitle(const AIPlanLimit& limit)
{
    // A log can carry any number here; the title never shows more than the whole window.
    const double share = std::isnan(limit.usedPercent) ? 0 : std::clamp(limit.usedPercent, 0.0, 100.0);
    // For example, 83.7 gives "83%", 140 gives "100%" and NaN gives "0%".
    return L10n::format("Codex %@ limit at %lld%%", limit.name().toLower(), integerOr<qint64>(share, 0));
}

QString AIUsageStore::alertDetail(const AIPlanLimit& limit)
{
    const QString when =
        L10n::textLocale().toString(Format::localTime(limit.resetsAt), QStringLiteral("dddd ") + Format::shortTimeFormat());
    return L10n::format("Resets %@.", when);
}

void AIUsageStore::checkPlanLimits()
{
    if (!summary_.codexLimits) return;
    Settings& settings = *environment_.settings;
    for (const AIPlanLimit& limit : summary_.codexLimits->limits()) {
        const Date now = environment_.clock->now();
        // A NaN share fails the comparison and is skipped. A window already reset needs no
        // warning.
        if (!(limit.usedPercent >= alertPercent && limit.resetsAt > now)) continue;
        const QString key = lastResetKey(limit.windowMinutes);
        // For example, a 300-minute window uses "aiPlanLimit.lastReset.300". When it already holds
        // this reset time, the window was alerted before.
        if (settings.doubleValue(key).value_or(0) == limit.resetsAt.secondsSince1970) continue;
        // Marked before posting: a window counts as alerted even when its kind is switched off.
        settings.setDouble(key, limit.resetsAt.secondsSince1970);

        HealthAlert alert;
        alert.id = QUuid::createUuid();
        alert.kind = HealthAlert::Kind::aiPlanLimit;
        alert.appName = QStringLiteral("Codex");
        alert.title = alertTitle(limit);
        alert.detail = alertDetail(limit);
        alert.date = now;
        NotificationCenter* notifications = environment_.notifications;
        // The hook hears only of alerts that actually went to the desktop.
        if (notifications && AlertEngine::post(alert, settings, *notifications) && onAlert_) onAlert_(alert);
    }
}

} // namespace orvalis

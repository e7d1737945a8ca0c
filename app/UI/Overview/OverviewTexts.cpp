/*
 * Turns health insights and a system snapshot into the overview page's texts: the summary
 * sentence, uptime, severity looks, penalties, action titles and target pages, and the "Right now"
 * tiles. overviewTile builds each tile. tileTexts picks the metric's value and detail, missing
 * rates then blank them out, and tileSymbol and pageOf add the symbol and the page to open.
 */
#include "app/UI/Overview/OverviewTexts.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/Core/Values/RawValue.h"
#include "app/UI/Texts/PageTexts.h"

namespace orvalis {
namespace {

const QString separator = QStringLiteral(" \u00B7 ");
const QString emDash = QStringLiteral("\u2014");
const QString enDash = QStringLiteral("\u2013");

QString tileSymbol(Metric metric)
{
    switch (metric) {
    case Metric::cpu: return QStringLiteral("cpu.fill");
    case Metric::memory: return QStringLiteral("memorychip.fill");
    case Metric::disk: return QStringLiteral("internaldrive.fill");
    case Metric::network: return QStringLiteral("network");
    case Metric::gpu: return QStringLiteral("square.stack.3d.up.fill");
    case Metric::energy: return QStringLiteral("bolt.fill");
    }
    // Reached only for a value outside the listed metrics; it falls back to the network symbol.
    return QStringLiteral("network");
}

// The first page that charts the metric.
SidebarItem pageOf(Metric metric)
{
    // Looked up on every pass for every tile: the pages are listed once.
    static const QList<SidebarItem> items = allCases<SidebarItem>();
    // Returns the first sidebar item, in declared order, whose metric matches; with no match, the
    // overview page.
    for (SidebarItem item : items)
        if (orvalis::metric(item) == metric) return item;
    return SidebarItem::overview;
}

std::pair<QString, QString> tileTexts(Metric metric, const SystemSnapshot& s)
{
    switch (metric) {
    case Metric::cpu:
        return {Format::percent(s.cpu.total),
                L10n::plural(s.cpu.perCore.size(), "%lld core \u00B7 load %@", "%lld cores \u00B7 load %@", L10n::fixed(s.cpu.load1, 1))};
    case Metric::memory:
        return {Format::memory(double(s.memory.used())),
                L10n::format("of %@", Format::memory(double(s.memory.total))) + separator + title(s.memory.pressure)};
    case Metric::disk:
        // Only the first volume's free space is shown; with no volumes the value is a dash.
        return {s.disk.volumes.isEmpty() ? emDash : Format::bytes(double(s.disk.volumes.constFirst().available)),
                L10n::format("free \u00B7 writing %@", Format::rate(s.disk.writeRate))};
    case Metric::network:
        return {Format::rate(s.network.inRate), L10n::format("down \u00B7 %@ up", Format::rate(s.network.outRate))};
    case Metric::gpu:
        // An unmeasured GPU shows the "not measured" text instead of a percentage.
        return {s.gpu.measured ? Format::percent(s.gpu.utilization) : PageTexts::notMeasured(), PageTexts::gpuName(s.gpu)};
    case Metric::energy: {
        const QString power = PageTexts::wattageText(s.battery);
        // Without a battery the value is still the wattage, and the detail says whether power draw
        // is measured.
        if (!s.battery.present) return {power, s.battery.powerMeasured ? L10n::tr("power draw") : L10n::tr("No battery")};
        // A health the reader could not make sense of shows a dash, never a made-up figure.
        const auto health = checkedInteger<qint64>(s.battery.health);
        const QString healthText = health ? QString::number(*health) : enDash;
        // The doubled %% stands for one percent sign after the health figure.
        return {QString::number(s.battery.percent) + u'%', L10n::format("%@ \u00B7 health %@%%", power, healthText)};
    }
    }
    return {};
}

} // namespace

QString overviewSummary(bool hasSample, qsizetype insightCount, qsizetype fixCount, const QString& checking)
{
    if (!hasSample) return L10n::tr("Taking a first look at your computer\u2026");
    // With no insights, a non-empty checking text takes the place of the all-clear.
    if (insightCount < 1 && !checking.isEmpty()) return checking;
    if (insightCount < 1) return L10n::tr("Nothing is slowing your computer down.");
    // Only a button below is promised as a fix: an insight without one is advice.
    if (insightCount == 1) {
        return fixCount > 0 ? L10n::tr("One thing is holding your computer back. It has a fix below.")
                            : L10n::tr("One thing is holding your computer back.");
    }
    // When every insight has a fix, the "Each one" sentence is used. Otherwise, 3 insights with 1
    // fix read "3 things are holding your computer back. 1 has a fix below."
    if (fixCount >= insightCount)
        return L10n::format("%lld things are holding your computer back. Each one has a fix below.", insightCount);
    const QString things = L10n::format("%lld things are holding your computer back.", insightCount);
    if (fixCount < 1) return things;
    return things + QLatin1Char(' ') + L10n::plural(fixCount, "%lld has a fix below.", "%lld have a fix below.");
}

QString uptimeText(double seconds)
{
    return L10n::format("Up %@", Format::duration(seconds));
}

SeverityLook severityLook(Insight::Severity severity)
{
    switch (severity) {
    case Insight::Severity::info: return {QStringLiteral("lightbulb.fill"), Style::NamedColor::blue};
    case Insight::Severity::warning: return {QStringLiteral("exclamationmark.triangle.fill"), Style::NamedColor::orange};
    case Insight::Severity::critical: return {QStringLiteral("exclamationmark.octagon.fill"), Style::NamedColor::red};
    }
    return {QStringLiteral("lightbulb.fill"), Style::NamedColor::blue};
}

QString penaltyText(int penalty)
{
    // Uses U+2212, the minus sign, rather than a hyphen; 12 gives "−12".
    return QStringLiteral("\u2212") + QString::number(penalty);
}

QString actionTitle(const Insight::Action& action)
{
    using Kind = Insight::Action::Kind;
    switch (action.kind) {
    case Kind::stopIdleServers:
    // Stopping idle servers and showing startup items share the "Review" label.
    case Kind::showStartupItems: return L10n::tr("Review");
    case Kind::freeUpSpace: return L10n::tr("Free Up Space");
    case Kind::openBatterySettings: return L10n::tr("Battery Settings");
    case Kind::quitApp: return L10n::format("Quit %@\u2026", action.name);
    }
    return {};
}

std::optional<SidebarItem> actionPage(const Insight::Action& action)
{
    using Kind = Insight::Action::Kind;
    switch (action.kind) {
    case Kind::stopIdleServers: return SidebarItem::devServers;
    case Kind::freeUpSpace: return SidebarItem::storage;
    case Kind::showStartupItems: return SidebarItem::startup;
    case Kind::openBatterySettings:
    // These two actions act directly rather than opening a page, so they have no page.
    case Kind::quitApp: return std::nullopt;
    }
    return std::nullopt;
}

OverviewTile overviewTile(Metric metric, const SystemSnapshot& snapshot, bool hasRates)
{
    auto [value, detail] = tileTexts(metric, snapshot);
    // Without rates, a tile whose metric needs them loses its detail. Every such metric except
    // disk also has its value replaced, because disk's value is free space, which needs no rate.
    if (!hasRates && PageTexts::needsRates(metric)) {
        if (metric != Metric::disk) value = PageTexts::notMeasured();
        detail.clear();
    }
    // The energy tile is titled "Battery", matching the page title.
    const QString tileTitle = metric == Metric::energy ? L10n::tr("Battery") : title(metric);
    return OverviewTile{metric, tileSymbol(metric), tileTitle, std::move(value), std::move(detail), pageOf(metric)};
}

} // namespace orvalis

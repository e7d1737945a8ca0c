// Scenes of the AI Usage page: the first scan under way, a scan that found nothing and a month
// of Claude Code and Codex use with a Codex window nearly full.
#include "app/Model/AIUsageStore.h"
#include "app/UI/AIUsage/AIUsageView.h"
#include "platform/fake/FakeClock.h"
#include "platform/fake/FakeNotificationCenter.h"
#include "platform/fake/ManualExecutor.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <memory>
#include <thread>
#include <vector>

namespace orvalis::gallery {
namespace {

FakeClock& sceneClock()
{
    // Monday 14 December 2026, 15:40 local time.
    static FakeClock clock{[] {
        const QDateTime time(QDate(2026, 12, 14), QTime(15, 40));
        return Date::fromSecondsSince1970(double(time.toMSecsSinceEpoch()) / 1000);
    }()};
    return clock;
}

Date dayBefore(int days)
{
    return AIUsageSummary::startOfPeriod(days + 1, sceneClock().now());
}

// Thirty days of work on a handful of projects, heavier on weekdays.
AIUsageSummary monthOfUse()
{
    struct Model {
        AITool tool;
        const char* name;
        qint64 dailyTokens;
        std::optional<double> dollarsPerMillion;
    };
    const Model models[] = {
        {AITool::claude, "claude-opus-4-5", 2'400'000, 9.0},   {AITool::claude, "claude-sonnet-4-5", 5'800'000, 2.1},
        {AITool::claude, "claude-haiku-4-5", 900'000, 0.6},    {AITool::codex, "gpt-5-codex", 3'100'000, 1.4},
        {AITool::codex, "gpt-5", 700'000, 1.6},                {AITool::codex, "codex-mini-latest", 240'000, std::nullopt},
        {AITool::claude, "claude-3-7-sonnet", 120'000, 2.0},
    };
    const char* projects[] = {"shop-web", "orvalis", "infra", "data-pipeline", "blog", "talk-demo", "dotfiles",
                              "scratch", "ml-notes", "api-gateway"};
    AIUsageSummary summary;
    for (int back = 29; back >= 0; --back) {
        const Date day = dayBefore(back);
        const int weekday = QDateTime::fromMSecsSinceEpoch(qint64(day.secondsSince1970 * 1000)).date().dayOfWeek();
        const double load = (weekday >= 6 ? 0.25 : 1.0) * (0.6 + 0.4 * ((back * 7) % 10) / 10.0);
        int index = 0;
        for (const Model& model : models) {
            // Each model works on a couple of projects a day.
            for (int p = 0; p < 2; ++p) {
                const char* project = projects[(back + index * 3 + p * 5) % std::size(projects)];
                const qint64 total = qint64(double(model.dailyTokens) * load * (p == 0 ? 0.7 : 0.3));
                AITokens tokens{total / 20, total / 40, total / 8, total - total / 20 - total / 40 - total / 8};
                std::optional<double> cost;
                if (model.dollarsPerMillion) cost = double(total) / 1e6 * *model.dollarsPerMillion;
                summary.rows.append({day, model.tool, QString::fromUtf8(model.name), QString::fromUtf8(project),
                                     tokens, cost});
            }
            ++index;
        }
    }
    summary.codexLimits = AICodexLimits{sceneClock().now(), QStringLiteral("plus"),
                                        AIPlanLimit{46, 300, sceneClock().now().addingSeconds(2 * 3600)},
                                        AIPlanLimit{83.4, 10080, sceneClock().now().addingSeconds(3.5 * 86'400)}};
    summary.updatedAt = sceneClock().now().addingSeconds(-120);
    return summary;
}

// The page as it looks between scans: coming on screen here asks the store for nothing, so the
// picture shows the published summary rather than the refresh it would start.
class SettledView final : public AIUsageView {
public:
    using AIUsageView::AIUsageView;

protected:
    void showEvent(QShowEvent* event) override { QWidget::showEvent(event); }
};

// A store over a fixed summary; `publish` lets its first scan reach the page.
AIUsageStore& fixtureStore(std::optional<AIUsageSummary> found, bool publish)
{
    // One main thread per store, so a scene's pumping never publishes another scene's scan.
    static std::vector<std::unique_ptr<ManualExecutor>> executors;
    executors.push_back(std::make_unique<ManualExecutor>());
    ManualExecutor& main = *executors.back();
    static FakeNotificationCenter notifications;
    static const QString folder =
        gallery::scratchFolder(QStringLiteral("aiusage"));
    static Settings settings(folder + QStringLiteral("/settings.conf"));
    AIUsageStore::Environment environment;
    environment.open = [found] {
        return AIUsageStore::Reader{[](Date) { return AIScanStats{}; },
                                    [found](int, Date now) {
                                        AIUsageSummary summary = found.value_or(AIUsageSummary{});
                                        if (!summary.updatedAt) summary.updatedAt = now;
                                        return summary;
                                    }};
    };
    environment.settings = &settings;
    environment.notifications = &notifications;
    environment.clock = &sceneClock();
    environment.mainExecutor = &main;
    static std::vector<std::unique_ptr<AIUsageStore>> kept;
    kept.push_back(std::make_unique<AIUsageStore>(std::move(environment)));
    AIUsageStore& store = *kept.back();
    store.refresh();
    if (publish) {
        while (store.isScanning()) {
            main.runPending();
            std::this_thread::yield();
        }
    }
    return store;
}

const Registration aiUsage{{
    {QStringLiteral("aiusage-first-scan"), {1000, 560},
     [] { return std::make_unique<SettledView>(fixtureStore(std::nullopt, false), sceneClock()); }},
    {QStringLiteral("aiusage-empty"), {1000, 560},
     [] { return std::make_unique<SettledView>(fixtureStore(AIUsageSummary{}, true), sceneClock()); }},
    {QStringLiteral("aiusage-month"), {1000, 1400},
     [] {
         auto view = std::make_unique<SettledView>(fixtureStore(monthOfUse(), true), sceneClock());
         view->setPeriod(AIPeriod::month);
         return view;
     }},
    {QStringLiteral("aiusage-week"), {1000, 1400},
     [] { return std::make_unique<SettledView>(fixtureStore(monthOfUse(), true), sceneClock()); }},
}};

} // namespace
} // namespace orvalis::gallery

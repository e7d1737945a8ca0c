// Scenes of the alerts page with no alerts yet and with a few recent ones.
#include "app/UI/Alerts/AlertsView.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/scenes/PassFixture.h"

namespace orvalis::gallery {
namespace {

// Makes an alert with a fresh random id and an empty fourth field, dated 180 s after
// fixtureSeconds minus minutesAgo minutes; for minutesAgo 4 that is fixtureSeconds minus 60 s.
HealthAlert alert(HealthAlert::Kind kind, std::optional<QString> app, QString title, QString detail, double minutesAgo)
{
    return HealthAlert{QUuid::createUuid(), kind, std::move(app), std::nullopt, std::move(title), std::move(detail),
                       Date::fromSecondsSince1970(fixtureSeconds + 180 - minutesAgo * 60)};
}

// A tick carrying only three alerts, 4, 95 and 160 minutes old, one of them with no app.
Tick withAlerts()
{
    Tick tick;
    tick.alerts = {
        alert(HealthAlert::Kind::cpu, QStringLiteral("Firefox"), QStringLiteral("Firefox is using a lot of CPU"),
              QStringLiteral("It has kept a whole core busy for 10 minutes."), 4),
        alert(HealthAlert::Kind::diskSpace, std::nullopt, QStringLiteral("root is almost full"),
              QStringLiteral("8.2 GB left."), 95),
        alert(HealthAlert::Kind::memoryGrowth, QStringLiteral("node"), QStringLiteral("node grew by 1.4 GB"),
              QStringLiteral("Its memory has grown steadily for an hour."), 160),
    };
    return tick;
}

// Both pages are built through passFixture keyed by the scene name; the empty page gets a default
// tick and 0, the recent one withAlerts and 1.
const Registration alertsScenes{{
    {QStringLiteral("alerts-empty"), {760, 620},
     [] { return std::make_unique<AlertsView>(passFixture(QStringLiteral("alerts-empty"), [] { return Tick{}; }, 0)); }},
    {QStringLiteral("alerts-recent"), {760, 760},
     [] { return std::make_unique<AlertsView>(passFixture(QStringLiteral("alerts-recent"), withAlerts, 1)); }},
}};

} // namespace
} // namespace orvalis::gallery

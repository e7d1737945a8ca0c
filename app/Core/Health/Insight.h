#pragma once

#include <QString>

#include <optional>

namespace orvalis {

// One finding of the health report: what is wrong, why, what it costs in points and, where the
// app can help, what to do about it. Identified by its title.
struct Insight {
    // Ordered by raw value; most severe first in a report.
    enum class Severity { info = 0, warning = 1, critical = 2 };

    // What the app offers to do about an insight; the page that shows it carries it out.
    struct Action {
        enum class Kind { quitApp, stopIdleServers, freeUpSpace, showStartupItems, openBatterySettings };

        Kind kind = Kind::freeUpSpace;
        // Only for quitApp: the app to quit.
        QString bundlePath;
        QString name;

        static Action quitApp(QString bundlePath, QString name)
        {
            return Action{Kind::quitApp, std::move(bundlePath), std::move(name)};
        }
        static Action stopIdleServers() { return Action{Kind::stopIdleServers, {}, {}}; }
        static Action freeUpSpace() { return Action{Kind::freeUpSpace, {}, {}}; }
        static Action showStartupItems() { return Action{Kind::showStartupItems, {}, {}}; }
        static Action openBatterySettings() { return Action{Kind::openBatterySettings, {}, {}}; }

        bool operator==(const Action&) const = default;
    };

    Severity severity = Severity::info;
    QString title;
    QString detail;
    // Points taken off the score; always positive.
    int penalty = 0;
    std::optional<Action> action;

    const QString& id() const { return title; }

    bool operator==(const Insight&) const = default;
};

size_t qHash(const Insight::Action& action, size_t seed = 0) noexcept;
size_t qHash(const Insight& insight, size_t seed = 0) noexcept;

} // namespace orvalis

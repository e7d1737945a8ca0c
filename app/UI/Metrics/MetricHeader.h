#pragma once

#include "app/Core/Values/Metric.h"
#include "app/Core/Values/Sensors.h"
#include "app/Core/Values/SystemSnapshot.h"
#include "app/Model/Totals.h"
#include "app/UI/Kit/Style.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// Everything the top of a metric page shows, worked out from the published state alone; the
// widgets paint it as it stands. Texts are final (translated and formatted).
struct MetricHeader {
    struct Tile {
        QString label;
        QString value;
        std::optional<QString> detail;
        std::optional<Style::NamedColor> tint; // none: the ordinary text colour
        bool operator==(const Tile&) const = default;
    };
    // The app that uses the most of the metric; without one, no bundle, an empty icon name and
    // dashes.
    struct TopApp {
        std::optional<QString> bundlePath;
        QString iconName;
        QString name;
        QString figure;
        bool operator==(const TopApp&) const = default;
    };
    // Unknown on machines that do not tell performance and efficiency cores apart.
    enum class CoreKind { unknown, performance, efficiency };
    struct CoreBar {
        double percent = 0;
        qreal height = 0; // of a 60-px column, at least 2
        CoreKind kind = CoreKind::unknown;
        bool operator==(const CoreBar&) const = default;
    };
    struct Segment {
        QString label;
        double value = 0;
        Style::NamedColor color = Style::NamedColor::gray;
        qreal opacity = 1;
        bool operator==(const Segment&) const = default;
    };
    struct Volume {
        QString name;
        QString freeText;
        double fraction = 0; // used share of the volume
        Style::NamedColor color = Style::NamedColor::orange;
        bool operator==(const Volume&) const = default;
    };
    struct Device {
        QString symbol;
        QString name;
        double fraction = 0;
        Style::NamedColor color = Style::NamedColor::green;
        QString percentText;
        bool operator==(const Device&) const = default;
    };
    enum class Card { none, cores, memoryByType, volumes, devices };

    QList<Tile> tiles;
    std::optional<TopApp> topApp;
    Card card = Card::none;
    QString cardTitle;
    QList<CoreBar> cores;
    QList<Segment> segments;
    double segmentTotal = 0;
    QList<Volume> volumes;
    QList<Device> devices;

    bool operator==(const MetricHeader&) const = default;

    // The header of `metric` for this state. `appFigures`, when given, holds
    // figures(snapshot.apps, metric), so the apps' figures are not summed again.
    static MetricHeader make(Metric metric, const SystemSnapshot& snapshot, const Totals& totals,
                             const std::optional<SensorsSnapshot>& sensors, const QList<PeripheralBattery>& peripherals,
                             const QList<double>* appFigures = nullptr);

    // The app with the greatest figure other than the system's own; on equal figures the one
    // listed first. `figures`, when given, holds figures(apps, metric).
    static TopApp topAppOf(Metric metric, const QList<AppUsage>& apps, const QList<double>* figures = nullptr);
    // The battery's own temperature when it reports one above 0, else the first sensor whose
    // name contains "battery" in any letter case.
    static std::optional<double> batteryTemperature(const BatteryStats& battery,
                                                    const std::optional<SensorsSnapshot>& sensors);
    // The symbol of a peripheral kind.
    static QString deviceSymbol(PeripheralBattery::Kind kind);
    // Column height of the Cores card.
    static constexpr qreal coreColumnHeight = 60;
};

} // namespace orvalis

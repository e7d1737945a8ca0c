#pragma once

#include "platform/runtime/Date.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace orvalis {

// The summary the app writes for the desktop widget: one small JSON file, read whole by the
// widget host. Page fields hold SidebarItem raw values ("cpu", "memory", ...).
struct WidgetSnapshot {
    struct Fix {
        QString title;
        QString detail;
        bool critical = false;
        QString page;

        bool operator==(const Fix&) const = default;
    };

    struct Tile {
        QString page;
        QString value;  // already formatted
        QString detail; // already formatted
        QList<double> points;           // minute values, oldest first
        std::optional<double> maxValue; // top of the sparkline's scale; absent: scale to the data

        bool operator==(const Tile&) const = default;
    };

    struct TopApp {
        QString name;
        std::optional<QString> bundlePath;
        QString memory;       // already formatted
        double fraction = 0;  // memory relative to the first app, 0 to 1

        bool operator==(const TopApp&) const = default;
    };

    Date date;
    int score = 0;
    QString label;
    // What the app is still checking before it can call the machine clear; empty when nothing.
    // Optional in the file: older files have no such key.
    QString checking;
    QList<Fix> fixes;
    QList<Tile> tiles;
    QList<TopApp> apps;

    bool operator==(const WidgetSnapshot&) const = default;

    // Compact UTF-8 JSON without a trailing line break; the date counts seconds from 2001-01-01
    // UTC. No value when a number is not finite: such a snapshot is not written at all.
    static std::optional<QByteArray> encode(const WidgetSnapshot& snapshot);
    // Keys in any order, unknown keys ignored, null taken as absent for the optional keys. A
    // missing required key or a value of the wrong JSON type anywhere gives no snapshot.
    static std::optional<WidgetSnapshot> decode(const QByteArray& json);
};

size_t qHash(const WidgetSnapshot::Fix& fix, size_t seed = 0);
size_t qHash(const WidgetSnapshot::Tile& tile, size_t seed = 0);
size_t qHash(const WidgetSnapshot::TopApp& app, size_t seed = 0);

} // namespace orvalis

#pragma once

#include "app/Core/Health/HealthReport.h"
#include "app/Core/Values/SystemSnapshot.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

class QPainter;

namespace orvalis {

// What the share card shows, taken from one snapshot and report.
struct ShareCardContent {
    // One figure of the top row.
    struct Stat {
        QString label;
        QString value;
        QString detail;
        bool operator==(const Stat&) const = default;
    };
    struct App {
        QString name;
        std::optional<QString> bundlePath;
        quint64 memory = 0;
        bool operator==(const App&) const = default;
    };

    int score = 100;
    QString label;
    // "Name · chip".
    QString machine;
    QList<Stat> stats;
    QList<App> apps;

    // `computerName` empty: the generic name for a computer.
    static ShareCardContent make(const SystemSnapshot& snapshot, const HealthReport& report,
                                 const QString& computerName, const QString& chipName);
};

// The card's apps: every app but the system's own, in memory order (stable), at most five.
QList<AppUsage> shareCardApps(const QList<AppUsage>& apps);
// Memory and processor always, the battery's health only with a battery.
QList<ShareCardContent::Stat> shareCardStats(const SystemSnapshot& snapshot);

// The layout's size in points; images are rendered at twice that.
inline constexpr int shareCardWidth = 1200;
inline constexpr int shareCardHeight = 630;
inline constexpr qreal shareCardScale = 2;

// Paints the card into the rectangle (0, 0, 1200, 630) of the painter's coordinates, on its
// own opaque background, in the light or dark look whatever the window's look is.
void paintShareCard(QPainter& painter, const ShareCardContent& content, bool dark);
// The card at scale 2: a 2400 × 1260 image.
QImage renderShareCard(const ShareCardContent& content, bool dark);

// "Orvalis 2026-05-04 at 09.07.03.png" for that local time.
QString shareCardFileName(const QDateTime& localTime);

} // namespace orvalis

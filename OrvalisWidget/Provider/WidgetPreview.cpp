/*
 * Builds the sample snapshot once, on first request, and keeps it for the rest of the process. Its
 * fixes, tiles and apps are fixed values, with texts passed through L10n. Each tile's sparkline
 * comes from previewWave, a sine that is raised, scaled and shifted by a phase so the four lines
 * do not move together.
 */
#include "OrvalisWidget/Provider/WidgetPreview.h"

#include "app/Core/Values/L10n.h"
#include "platform/runtime/Clock.h"

#include <cmath>

namespace orvalis {
namespace {

constexpr int wavePoints = 30;

WidgetSnapshot makePreview()
{
    using Fix = WidgetSnapshot::Fix;
    using Tile = WidgetSnapshot::Tile;
    using TopApp = WidgetSnapshot::TopApp;
    WidgetSnapshot preview;
    // Read from the system clock rather than any injected Clock, and fixed at first use. Later
    // requests see the same date.
    preview.date = Clock::system().now();
    preview.score = 82;
    preview.label = L10n::tr("Good");
    // The last text of each fix is the page that its row links to in the large view.
    preview.fixes = {
        Fix{L10n::tr("Memory is under pressure"),
            L10n::tr("Apps are competing for RAM. Firefox is the biggest at 4.2 GB."), false, QStringLiteral("overview")},
        Fix{L10n::tr("3 idle dev servers"), L10n::tr("Stopping them frees 1.1 GB and ports 3000, 5173, 8080."), false,
            QStringLiteral("devServers")},
        Fix{L10n::tr("Up for 16 days"), L10n::tr("A restart clears leaked memory and applies pending updates."), false,
            QStringLiteral("overview")},
    };
    // e.g. the first wave, previewWave(8, 18, 0), starts at 8 + 18 × (sin 0 + 1) / 2 = 17 and
    // stays between 8 and 26.
    preview.tiles = {
        Tile{QStringLiteral("cpu"), QStringLiteral("14%"), L10n::tr("load 2.4"), previewWave(8, 18, 0), 100.0},
        Tile{QStringLiteral("memory"), QStringLiteral("17.8 GB"), L10n::tr("of 24 GB"), previewWave(16, 2, 1), 24.0},
        Tile{QStringLiteral("disk"), QStringLiteral("412 GB"), L10n::tr("free"), previewWave(2, 9, 2), std::nullopt},
        Tile{QStringLiteral("network"), QStringLiteral("1.2 MB/s"), QStringLiteral("↑ 84 kB/s"), previewWave(1, 6, 3),
             std::nullopt},
    };
    preview.apps = {
        TopApp{QStringLiteral("Firefox"), QStringLiteral("/usr/share/applications/firefox.desktop"), QStringLiteral("4.2 GB"), 1.0},
        TopApp{QStringLiteral("Code"), QStringLiteral("/usr/share/applications/code.desktop"), QStringLiteral("3.1 GB"), 0.74},
        TopApp{QStringLiteral("Slack"), QStringLiteral("/usr/share/applications/slack.desktop"), QStringLiteral("1.4 GB"), 0.33},
    };
    return preview;
}

} // namespace

QList<double> previewWave(double base, double amplitude, double phase)
{
    QList<double> points;
    points.reserve(wavePoints);
    // Each step adds a third of a radian, so the 30 points cover about 9.7 radians, roughly one
    // and a half periods. e.g. base 16, amplitude 2, phase 1 gives a first point of 16 + 2 × (0.84
    // + 1) / 2 ≈ 17.84.
    for (int i = 0; i < wavePoints; ++i) points.append(base + amplitude * (std::sin(phase + i / 3.0) + 1) / 2);
    return points;
}

const WidgetSnapshot& widgetSnapshotPreview()
{
    // A function-local static is initialised exactly once, even when it is first reached from
    // several threads.
    static const WidgetSnapshot preview = makePreview();
    return preview;
}

} // namespace orvalis

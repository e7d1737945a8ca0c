// Scenes of the desktop widget: every size with data, without a snapshot and stale, each in
// full colour and tinted side by side, a large widget fed a file far outside the usual, and the
// first minutes at full load, while the report checks the processor.
#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Provider/HealthEntry.h"
#include "OrvalisWidget/Provider/WidgetPreview.h"
#include "OrvalisWidget/Views/HealthWidgetView.h"
#include "OrvalisWidget/Views/WidgetFamily.h"
#include "app/Core/Health/HealthReport.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QPainter>
#include <QWidget>

namespace orvalis::gallery {
namespace {

// Margin around and between the two widgets of a pair. It is also added three times to the scene
// width and twice to its height.
constexpr int gap = 20;

// Paints one widget in full colour and the same one tinted, next to each other.
class WidgetPair : public QWidget {
public:
    WidgetPair(WidgetFamily family, HealthEntry entry) : family_(family), entry_(std::move(entry)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF size = widgetSize(family_);
        qreal left = gap;
        // With the margin of 20, the plain widget starts at x = 20 and the tinted one at 20 +
        // width + 20.
        for (const bool tinted : {false, true}) {
            // A fresh canvas for each pass, built on the widget's palette.
            WidgetCanvas canvas(painter, palette());
            HealthWidgetView{entry_, family_, tinted}.paint(canvas, QRectF(QPointF(left, gap), size));
            left += size.width() + gap;
        }
    }

private:
    WidgetFamily family_;
    HealthEntry entry_;
};

// The entry date for every scene; snapshot ages are measured from it.
constexpr Date now = Date::fromSecondsSince1970(1'767'000'000);

HealthEntry withData()
{
    WidgetSnapshot snapshot = widgetSnapshotPreview();
    // Sixty seconds old, whereas stale() uses an hour.
    snapshot.date = Date::fromSecondsSince1970(now.secondsSince1970 - 60);
    return {now, snapshot};
}

HealthEntry stale()
{
    WidgetSnapshot snapshot = widgetSnapshotPreview();
    snapshot.score = 64;
    snapshot.label = QStringLiteral("Fair");
    // Relies on the preview snapshot having at least one fix.
    snapshot.fixes.first().critical = true;
    snapshot.date = Date::fromSecondsSince1970(now.secondsSince1970 - 3600);
    return {now, snapshot};
}

HealthEntry allGood()
{
    WidgetSnapshot snapshot = widgetSnapshotPreview();
    snapshot.score = 96;
    snapshot.label = QStringLiteral("Excellent");
    snapshot.fixes.clear();
    // Keeps only the first two tiles.
    snapshot.tiles.resize(2);
    snapshot.date = now;
    return {now, snapshot};
}

HealthEntry checking()
{
    // Score, label and checking text all come from this one report, so they agree.
    const HealthReport report{100, {}, true};
    WidgetSnapshot snapshot = widgetSnapshotPreview();
    snapshot.score = report.score;
    snapshot.label = report.label();
    snapshot.checking = report.checkingText();
    snapshot.fixes.clear();
    // The first tile shows 98% while the report is still checking.
    snapshot.tiles.first().value = QStringLiteral("98%");
    snapshot.date = now;
    return {now, snapshot};
}

// Far more fixes, tiles and apps than fit, a score past 100, scales from the file that are of
// no use and texts far too long for their lines.
HealthEntry outsideInput()
{
    WidgetSnapshot snapshot = widgetSnapshotPreview();
    snapshot.date = now;
    snapshot.score = 120;
    snapshot.label = QString(400, QLatin1Char('W'));
    snapshot.fixes.clear();
    // Ten thousand fixes, with the flag set on every even one.
    for (int i = 0; i < 10000; ++i)
        snapshot.fixes.append({QStringLiteral("Fix %1 with a title much longer than the widget is wide").arg(i),
                               QString(300, QLatin1Char('d')), i % 2 == 0, QStringLiteral("cpu")});
    for (int i = 0; i < 6; ++i) {
        // Copies of tiles 0–3 in turn, so this relies on the preview having at least four tiles.
        // The copy at i = 4 points at "gpu", and the maxValue alternates between −1 and 0.5.
        WidgetSnapshot::Tile tile = snapshot.tiles[i % 4];
        tile.page = i == 4 ? QStringLiteral("gpu") : tile.page;
        tile.maxValue = i % 2 == 0 ? std::optional<double>(-1) : std::optional<double>(0.5);
        snapshot.tiles.append(tile);
    }
    // Forty apps; the 14 whose index is a multiple of 3 (0, 3, … 39) carry −1.0.
    for (int i = 0; i < 40; ++i) snapshot.apps.append({QStringLiteral("App %1").arg(i), std::nullopt,
                                                       QStringLiteral("1 GB"), i % 3 == 0 ? -1.0 : 7.5});
    return {now, snapshot};
}

Scene scene(const char* name, WidgetFamily family, HealthEntry (*entry)())
{
    const QSizeF size = widgetSize(family);
    // Fits both widgets with the margin: a 100 × 50 widget gives a 260 × 90 scene.
    return {QString::fromLatin1(name), QSize(int(2 * size.width()) + 3 * gap, int(size.height()) + 2 * gap),
            [family, entry] { return std::make_unique<WidgetPair>(family, entry()); }};
}

// No snapshot at all, only the entry date.
HealthEntry empty()
{
    return {now, std::nullopt};
}

// Each entry function runs again every time its scene is built.
const Registration widgets{{
    scene("widget-small", WidgetFamily::systemSmall, withData),
    scene("widget-small-empty", WidgetFamily::systemSmall, empty),
    scene("widget-small-stale", WidgetFamily::systemSmall, stale),
    scene("widget-small-first-minutes", WidgetFamily::systemSmall, checking),
    scene("widget-medium", WidgetFamily::systemMedium, withData),
    scene("widget-medium-empty", WidgetFamily::systemMedium, empty),
    scene("widget-medium-stale", WidgetFamily::systemMedium, stale),
    scene("widget-medium-two-tiles", WidgetFamily::systemMedium, allGood),
    scene("widget-large", WidgetFamily::systemLarge, withData),
    scene("widget-large-empty", WidgetFamily::systemLarge, empty),
    scene("widget-large-stale", WidgetFamily::systemLarge, stale),
    scene("widget-large-all-good", WidgetFamily::systemLarge, allGood),
    scene("widget-large-first-minutes", WidgetFamily::systemLarge, checking),
    scene("widget-large-outside-input", WidgetFamily::systemLarge, outsideInput),
}};

} // namespace
} // namespace orvalis::gallery

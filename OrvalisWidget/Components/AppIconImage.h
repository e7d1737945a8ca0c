#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace orvalis {

class AppIconNames;
class WidgetCanvas;

// An app's icon, 18 × 18: the icon its desktop entry names, else a terminal badge.
struct AppIconImage {
    std::optional<QString> bundlePath;

    static constexpr qreal size = 18;

    // Whether an icon was found for the path (the badge is drawn otherwise). Icons are looked
    // up once per path and process.
    static bool hasIcon(const std::optional<QString>& bundlePath);

    // Where apps' icon names come from; the host program passes this machine's. Without one
    // every app gets the badge.
    static void useIconNames(AppIconNames* names);

    // Paints in the square of `size` centred in `frame`; tinted, the icon is drawn in grays.
    void paint(WidgetCanvas& canvas, const QRectF& frame, bool tinted) const;
};

} // namespace orvalis

#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace orvalis {

class WidgetCanvas;

// An app's icon, 18 × 18: the icon its desktop entry names, else a terminal badge.
struct AppIconImage {
    std::optional<QString> bundlePath;

    static constexpr qreal size = 18;

    // Whether an icon was found for the path (the badge is drawn otherwise). Icons are looked
    // up once per path and process.
    static bool hasIcon(const std::optional<QString>& bundlePath);

    // Paints in the square of `size` centred in `frame`; tinted, the icon is drawn in grays.
    void paint(WidgetCanvas& canvas, const QRectF& frame, bool tinted) const;
};

} // namespace orvalis

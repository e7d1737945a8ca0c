#pragma once

#include "Shared/Widget/WidgetSnapshot.h"
#include "app/UI/Kit/Palette.h"

#include <QRectF>
#include <QString>

#include <optional>

namespace orvalis {

class WidgetCanvas;

// One of the snapshot's four metric tiles: symbol and title, the value, the detail (not when
// compact) and the sparkline, on a rounded fill; the whole tile links to its page.
struct MetricTile {
    const WidgetSnapshot::Tile& tile;
    bool tinted = false;
    qreal sparkHeight = 16;
    bool compact = false;

    // How a page's tile looks; any page the widget does not know shows as the network tile.
    struct Appearance {
        QString symbol;
        Style::NamedColor color;
        const char* titleKey;
    };
    static Appearance appearance(const QString& page);
    // The tile's localized title ("CPU", "Memory", "Disk", "Network").
    static QString title(const WidgetSnapshot::Tile& tile);

    struct Layout {
        QRectF background;
        QRectF header;
        QRectF value;
        std::optional<QRectF> detail;
        QRectF spark;
    };
    // Where the parts go in `rect`, top-aligned; a rectangle lower than the tile's natural
    // height takes the difference from the sparkline.
    Layout layout(const QRectF& rect) const;
    // The height a tile needs to show everything.
    static qreal naturalHeight(bool compact, qreal sparkHeight);

    void paint(WidgetCanvas& canvas, const QRectF& rect) const;
};

} // namespace orvalis

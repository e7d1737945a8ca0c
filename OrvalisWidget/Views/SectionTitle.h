#pragma once

#include <QFont>
#include <QRectF>

namespace orvalis {

class WidgetCanvas;

// A section heading of the large widget: a localized text, small, semibold and muted.
struct SectionTitle {
    const char* text;

    static QFont font();
    static qreal height();
    void paint(WidgetCanvas& canvas, const QRectF& rect) const;
};

} // namespace orvalis

/*
 * Builds the app's page links, and makes a rectangle of the widget canvas open one when clicked.
 */
#include "OrvalisWidget/Provider/PageLink.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"

namespace orvalis {

QUrl WidgetShared::pageURL(const QString& page)
{
    return QUrl(QStringLiteral("orvalis://page/") + page, QUrl::StrictMode);
}

void PageLink::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    canvas.link(rect, page);
}

} // namespace orvalis

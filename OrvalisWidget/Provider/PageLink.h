#pragma once

#include <QRectF>
#include <QString>
#include <QUrl>

namespace orvalis {

class WidgetCanvas;

namespace WidgetShared {

// "orvalis://page/" followed by the page unchanged. A page text that makes no valid link (the
// file is outside input) gives an invalid URL, and the element that shows it gets no link.
QUrl pageURL(const QString& page);

} // namespace WidgetShared

// Makes whatever is painted in a rectangle a link to a page of the app. Paint the link before
// its content, so links inside the content win.
struct PageLink {
    QString page;

    void paint(WidgetCanvas& canvas, const QRectF& rect) const;
};

} // namespace orvalis

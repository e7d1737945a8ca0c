#pragma once

#include <QPalette>
#include <QRectF>
#include <QRegion>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace orvalis {

namespace PaintCache {
class KeptPicture;
}

// The card look: a rounded rectangle in the quinary fill with a 0.5-px inner border in the
// separator colour at 60 %.
void paintCardBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette);
// The same from a picture the caller keeps: for a card whose height follows its content, which
// would otherwise leave a picture of every height it had in the shared cache.
void paintCardBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette,
                         PaintCache::KeptPicture& picture);

// The card look over the opaque colour `behind`, covering every device pixel of `rect`: one
// opaque picture, copied where the card would otherwise be blended over a fill of that colour.
void paintCardBackgroundOn(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette,
                           const QColor& behind);

// Fills every device pixel `rect` touches, whole, with `color`.
void fillPixels(QPainter& painter, const QRectF& rect, const QColor& color);

// Gives any widget the card look, painted behind the widget's own painting and its children.
// The helper lives as long as the widget.
void installCardBackground(QWidget* widget, qreal cornerRadius);

// What a widget is laid over: the page itself, or the flat inside of a card on the page (within
// the card's padding, clear of its corners and border).
enum class Backdrop { page, cardInterior };

// Makes `widget` opaque by filling its rectangle, before it paints, with the one colour it
// sits on: the page's background, or a card's fill over it. A repaint of the widget then no
// longer repaints the card and the page under it, and the window's pixels stay the same. The
// page is the nearest ancestor that fills its own background; while there is none, or its
// background is not one opaque colour, the widget stays see-through. The helper lives as long
// as the widget.
void installBackdrop(QWidget* widget, Backdrop backdrop);

// The colour the backdrop installed on `widget` fills it with; none without one, or while the
// widget stays see-through.
std::optional<QColor> backdropColor(const QWidget* widget);

// Leaves what `covered` returns (in the widget's coordinates, asked on every paint) out of the
// backdrop's fill: for a widget that paints every pixel there opaquely itself, over the
// backdrop's colour.
void setBackdropCover(QWidget* widget, std::function<QRegion()> covered);

// The opaque colour a card's inside shows on a page of colour `page`, as the card's painting
// blends it there.
QColor cardInteriorColor(const QColor& page, const QPalette& palette);

} // namespace orvalis

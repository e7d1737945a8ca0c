#pragma once

#include <QColor>
#include <QPalette>
#include <QStringView>

#include <optional>

class QPainter;
class QPainterPath;
class QRectF;

// The colours and fills everything Orvalis draws with, the app's pages as well as the desktop
// widget; nothing here knows the app's data model.
namespace orvalis::Style {

// The named system colours every page, the share card and the widget draw with.
enum class NamedColor { red, orange, yellow, green, mint, teal, cyan, blue, indigo, purple, pink, brown, gray, white };

// "red", "blue", ... as the model names them; exact and case-sensitive.
std::optional<NamedColor> namedColorFrom(QStringView name);

// A dark palette is one whose window colour is darker than its text.
bool isDark(const QPalette& palette);

QColor color(NamedColor name, bool dark);
QColor color(NamedColor name, const QPalette& palette);

QColor withOpacity(QColor color, qreal opacity);

// Semantic levels, derived from the palette so a dark Qt theme works.
QColor primaryText(const QPalette& palette);
QColor secondaryText(const QPalette& palette);
QColor tertiaryText(const QPalette& palette);
QColor separator(const QPalette& palette);
QColor accent(const QPalette& palette);
QColor systemBackground(const QPalette& palette);
QColor tertiaryFill(const QPalette& palette);
QColor quaternaryFill(const QPalette& palette);
QColor quinaryFill(const QPalette& palette);
// The empty part of a meter: the tertiary fill, stronger on a dark background where that fill all
// but disappears on a card.
QColor meterTrack(const QPalette& palette);

// WCAG relative luminance (0 black … 1 white) of the colour's RGB, and the contrast ratio of two
// opaque colours (1 … 21).
qreal relativeLuminance(const QColor& color);
qreal contrastRatio(const QColor& a, const QColor& b);
// `color` drawn over `background`: the opaque colour the eye sees.
QColor composited(const QColor& color, const QColor& background);
// `ink` darkened (on a light background) or lightened (on a dark one), keeping its hue, until it
// reaches `minimumContrast` against the opaque `background`; unchanged when it already does.
QColor legibleOn(const QColor& ink, const QColor& background, qreal minimumContrast = 4.5);
// The symbol colour on a coloured square: white, or a dark ink on light colours (mint, cyan and
// yellow in dark mode) where white would all but vanish.
QColor glyphInk(const QColor& squareColor);
// A named colour for small text on the window background: deepened to 4.5:1 where it is too pale.
QColor legibleText(NamedColor name, const QPalette& palette);

// A health score is green from 90, mint from 75, orange from 50 and red below.
NamedColor scoreColor(int score);

} // namespace orvalis::Style

namespace orvalis {

// The colour's standard gradient fill: a touch lighter at the top than at the bottom.
void fillGradientShape(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, const QColor& color);
// The same fill for a rounded rectangle, without building a path for it: bars drawn on every
// repaint.
void fillGradientRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);

} // namespace orvalis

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

// A health score is green from 90, mint from 75, orange from 50 and red below.
NamedColor scoreColor(int score);

} // namespace orvalis::Style

namespace orvalis {

// The colour's standard gradient fill: a touch lighter at the top than at the bottom.
void fillGradientShape(QPainter& painter, const QPainterPath& shape, const QRectF& bounds, const QColor& color);

} // namespace orvalis

#pragma once

#include "app/UI/Kit/Typography.h"

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Small pieces the tool pages are assembled from, so every page has the same padding, label
// styles, buttons and empty states.
namespace orvalis::PageParts {

// Puts a frameless vertical scroll area into `page` and returns the layout of its content:
// padded by the page padding, sections the page's section spacing apart, aligned to the top.
QVBoxLayout* scrollingPage(QWidget* page);
// Removes every item of `layout`; widgets are deleted once control returns to the event loop,
// so a widget whose own signal led here survives its handler.
void clear(QVBoxLayout* layout);

// Plain text only: names and paths from the machine never render as markup.
QLabel* label(const QString& text, const QFont& font);
QLabel* secondaryLabel(const QString& text, Typography::TextStyle style, bool wrap = false);
void setTextColor(QLabel* label, const QColor& color);
// A label whose text is cut in the middle to the width it gets ("/home/…/bin/tool").
QLabel* middleElidedLabel(const QString& text, const QFont& font);

QPixmap symbolPixmap(const QString& name, const QColor& color, qreal size, qreal devicePixelRatio);
QLabel* symbol(const QString& name, const QColor& color, qreal size);
// A symbol and a line of text in one colour, for results and notices.
QWidget* symbolLine(const QString& symbolName, const QString& text, const QColor& color, const QString& objectName);
// "Leftover": small semibold text on a capsule of its colour at 20 %.
QLabel* capsule(const QString& text, const QColor& color);
// An inline action beside a heading ("Stop 2 idle…"): the same small capsule, as a button.
QPushButton* capsuleButton(const QString& text, const QColor& color);

// A rounded flat button; `plain` drops the background until hovered.
QPushButton* button(const QString& text, bool plain = false);

// The centred symbol, headline and explanation of a page or card with nothing to show.
QWidget* emptyState(const QString& symbolName, const QString& title, const QString& detail, const QPalette& palette);

} // namespace orvalis::PageParts

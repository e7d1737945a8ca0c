/*
 * Colours a plain-text label from its parent's palette, by a tone or by a fixed colour, and writes
 * the result into the label's own WindowText and Text roles. Every setter and each palette change
 * goes through applyColor. The applying_ flag keeps the label's own setPalette from re-entering
 * applyColor through changeEvent.
 */
#include "app/UI/Kit/ToneLabel.h"

#include "app/UI/Kit/Style.h"

#include <QEvent>

namespace orvalis {

ToneLabel::ToneLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
    : QLabel(parent), tone_(tone)
{
    // Outside text (app names, details) must never be read as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColor();
}

void ToneLabel::setTone(Tone tone)
{
    tone_ = tone;
    applyColor();
}

void ToneLabel::setFixedColor(const QColor& color)
{
    fixed_ = color;
    applyColor();
}

void ToneLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange && !applying_) applyColor();
    QLabel::changeEvent(event);
}

void ToneLabel::applyColor()
{
    // Derived from the inherited palette: the parent's, not this label's own text colour.
    const QPalette base = parentWidget() ? parentWidget()->palette() : palette();
    QColor color = fixed_;
    if (!color.isValid()) {
        switch (tone_) {
        case Tone::primary: color = Style::primaryText(base); break;
        case Tone::secondary: color = Style::secondaryText(base); break;
        case Tone::tertiary: color = Style::tertiaryText(base); break;
        }
    }
    QPalette own = palette();
    // Returning when the colour already matches skips a setPalette and the PaletteChange event it
    // would raise.
    if (own.color(QPalette::WindowText) == color) return;
    own.setColor(QPalette::WindowText, color);
    own.setColor(QPalette::Text, color);
    applying_ = true;
    setPalette(own);
    applying_ = false;
}

} // namespace orvalis

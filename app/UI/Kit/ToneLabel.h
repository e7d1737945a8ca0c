#pragma once

#include <QLabel>

namespace orvalis {

// A label in one of the semantic text levels, following the palette when it changes (a light or
// dark theme), or in a fixed colour.
class ToneLabel : public QLabel {
public:
    enum class Tone { primary, secondary, tertiary };

    explicit ToneLabel(const QString& text, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);

    void setTone(Tone tone);
    // A fixed colour instead of the tone; an invalid colour goes back to the tone.
    void setFixedColor(const QColor& color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    Tone tone_;
    QColor fixed_;
    bool applying_ = false;
};

} // namespace orvalis

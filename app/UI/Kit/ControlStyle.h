#pragma once

#include <QProxyStyle>

class QApplication;

namespace orvalis {

// The stock controls drawn to match the custom views, over whatever style the desktop chose:
// push and tool buttons as flat rounded fills, tooltips in the window's colour with a hairline
// border. Every colour comes from the palette, so a dark desktop theme stays dark; shapes change,
// colours are the theme's.
class ControlStyle final : public QProxyStyle {
public:
    // Wraps a fresh instance of the style the application runs with now.
    ControlStyle();

    // Puts the style and the style table's body font on the whole application, and keeps the
    // font when the desktop theme later sets its own; call it before the first window is built.
    static void install(QApplication& application);

    static constexpr qreal buttonRadius = 7;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

} // namespace orvalis

#pragma once

#include "app/Model/MenuBarStyle.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

namespace orvalis {

// What the label shows, copied from the menu-bar state.
struct MenuBarFigures {
    int score = 100;
    int cpu = 0;
    int memory = 0;
    QList<double> cpuHistory;
    bool operator==(const MenuBarFigures&) const = default;
};

// The tray item's face for each style. Tray hosts show a square icon, so each style is fitted
// into a square, and the tooltip spells the figures out in full.
namespace MenuBarLabel {

inline constexpr const char* accessibleName = "Orvalis";

// The heart, filled while the score is below 75 to draw the eye.
QString iconSymbol(int score);
// "23% · 61%": plain digits, not localized.
QString cpuAndMemoryText(int cpu, int memory);
// The label's own text for the score and cpuAndMemory styles; empty for the others.
QString text(MenuBarStyle style, const MenuBarFigures& figures);
QString toolTip(MenuBarStyle style, const MenuBarFigures& figures);

// The two tones a picture is drawn in: the glyph, and the figures inside the heart together with
// the outline around the whole picture.
struct Tones {
    QColor ink;
    QColor outline;
};
// Tray hosts do not tell an app what colour their panel is: a light glyph set off by dark keeps its
// shape on light and dark panels alike.
Tones trayTones();

// The square picture of `pixels` pixels, without the outline.
QImage picture(MenuBarStyle style, const MenuBarFigures& figures, const Tones& tones, int pixels);
// The same in the tray's tones: the heart with the outline around it, figures and graphs on a
// plate of the outline's tone.
QImage trayPicture(MenuBarStyle style, const MenuBarFigures& figures, int pixels);
// The tray picture at the sizes tray hosts ask for.
QIcon icon(MenuBarStyle style, const MenuBarFigures& figures);

// What a redraw depends on: figures the style does not show are left out, so a change in
// them does not redraw the tray.
MenuBarFigures shownFigures(MenuBarStyle style, const MenuBarFigures& figures);

} // namespace MenuBarLabel
} // namespace orvalis

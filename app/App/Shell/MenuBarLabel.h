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

// The square picture of `pixels` pixels drawn in `ink`.
QImage picture(MenuBarStyle style, const MenuBarFigures& figures, const QColor& ink, int pixels);
// The same with a thin halo in the opposite tone, for panels of any colour.
QImage trayPicture(MenuBarStyle style, const MenuBarFigures& figures, const QColor& ink, int pixels);
// The tray picture at the sizes tray hosts ask for.
QIcon icon(MenuBarStyle style, const MenuBarFigures& figures, const QColor& ink);

// What a redraw depends on: figures the style does not show are left out, so a change in
// them does not redraw the tray.
MenuBarFigures shownFigures(MenuBarStyle style, const MenuBarFigures& figures);

} // namespace MenuBarLabel
} // namespace orvalis

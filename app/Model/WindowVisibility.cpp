#include "app/Model/WindowVisibility.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace orvalis {

namespace {

// Only a window that can become the main or key window means the user is watching: normal
// windows, dialogs and the tray popover (a tool window). Popup menus, tooltips and splash
// screens come and go with the pointer.
bool canBeWatched(Qt::WindowType type)
{
    switch (type) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

} // namespace

bool anyWindowOnScreen()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWindow* window) {
        return canBeWatched(window->type()) && window->isVisible() && window->isExposed();
    });
}

} // namespace orvalis

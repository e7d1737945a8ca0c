#include "app/Model/WindowVisibility.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace orvalis {

bool anyWindowOnScreen()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWindow* window) {
        // A tooltip is no window the user is watching.
        return window->type() != Qt::ToolTip && window->isVisible() && window->isExposed();
    });
}

} // namespace orvalis

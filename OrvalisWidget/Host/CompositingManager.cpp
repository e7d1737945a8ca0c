/*
 * Asks the X server whether any client owns the compositing manager selection for the default
 * screen. On a platform other than xcb, or when the X connection or the atom lookup fails, it
 * answers yes.
 */
#include "OrvalisWidget/Host/CompositingManager.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace orvalis {

bool compositingManagerRunning()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return true;
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // The null display name makes xcb parse the DISPLAY environment variable for the screen
    // number; if parsing fails, screen 0 is used.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return true;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    // No reply to the owner query counts as no compositing manager running.
    const bool running = owner && owner->owner != XCB_NONE;
    std::free(owner);
    // xcb replies are malloc'd, so they are released with free.
    std::free(atom);
    return running;
}

} // namespace orvalis

#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvalis {

// The Settings window: one at a time, 520 wide, built when asked for and released when closed.
// Its content comes from the factory the Settings page installs; without one it is empty. The
// content scrolls inside the window, which opens at the content's height where the screen has
// room for it; Escape and Ctrl+W close it.
class SettingsWindow {
public:
    static constexpr int width = 520;
    // Room left for the title bar and borders the window manager adds around the window.
    static constexpr QSize frameAllowance{16, 48};
    using ContentFactory = std::function<std::unique_ptr<QWidget>()>;

    static void setContentFactory(ContentFactory factory);
    // Brings the window up, building it when none is open.
    static void show();
    static QWidget* window();

    // A window around `content`, sized for a screen whose free area is `available`. Deleted
    // when closed.
    static std::unique_ptr<QWidget> make(std::unique_ptr<QWidget> content, const QRect& available);
    // The window's opening size: the content's whole height at the window's width, cut to what
    // `available` leaves after the frame.
    static QSize openingSize(const QWidget& content, const QSize& available);
};

} // namespace orvalis

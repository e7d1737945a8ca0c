#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvalis {

// The Settings window: one at a time, 520 wide, built when asked for and released when closed.
// Its content comes from the factory the Settings page installs; without one it is empty.
class SettingsWindow {
public:
    static constexpr int width = 520;
    using ContentFactory = std::function<std::unique_ptr<QWidget>()>;

    static void setContentFactory(ContentFactory factory);
    // Brings the window up, building it when none is open.
    static void show();
    static QWidget* window();
};

} // namespace orvalis

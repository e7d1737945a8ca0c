#pragma once

#include "app/Core/Values/SidebarItem.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMainWindow;

namespace orvalis {

class Settings;

// The one main window, built on demand around the page router and released whole when it
// closes (with the app-icon cache, and free memory handed back to the system), so an app that
// lives in the tray keeps a small footprint. Main thread only.
class MainWindow final : public QObject {
    Q_OBJECT
public:
    // The saved frame, under the window's autosave name.
    static inline const QString frameKey = QStringLiteral("windowFrame.OrvalisMain");
    static constexpr QSize defaultSize{1100, 760};
    // Room left for the title bar and borders the window manager adds around the window.
    static constexpr QSize frameAllowance{16, 48};

    // The window's size: `wanted`, cut to what `available` (a screen's free area) leaves after
    // the frame, but never below `minimum`.
    static QSize fittedSize(const QSize& wanted, const QSize& minimum, const QSize& available);

    struct Environment {
        Settings* settings = nullptr;
        // Sets the app model's selection.
        std::function<void(SidebarItem)> select;
        // Back to the fast sampling cadence.
        std::function<void()> wake;
        // The window's content: the sidebar and its pages.
        std::function<std::unique_ptr<QWidget>()> makeContent;
        // Hands free memory back to the system; malloc_trim when empty.
        std::function<void()> releaseMemory;
    };

    // The app's window around the app model and the page router.
    static MainWindow& shared();

    explicit MainWindow(Environment environment, QObject* parent = nullptr);
    ~MainWindow() override;

    // Selects `item` (none keeps the page shown last) and brings the window up, building it
    // first when none exists.
    void show(std::optional<SidebarItem> item = std::nullopt);

    // The window while one exists.
    QMainWindow* window() const { return window_.get(); }

signals:
    // The window was closed and has been released.
    void released();

private:
    class Frame;
    void build();
    void windowWillClose();
    void saveFrame();

    Environment env_;
    std::unique_ptr<QMainWindow> window_;
};

} // namespace orvalis

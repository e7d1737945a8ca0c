#pragma once

#include "app/Model/MenuBarStyle.h"
#include "app/App/Shell/MenuBarLabel.h"

#include <QIcon>
#include <QObject>
#include <QRect>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace orvalis {

class MenuBarState;
class Settings;

// The app's permanent face: a status-notifier tray item drawn in the chosen label style from
// the menu-bar state, with a menu to open the window or Settings and to quit. A left click
// runs the primary action: the popover plugs in there; until it does, the main window opens.
class TrayItem final : public QObject {
    Q_OBJECT
public:
    // Called with the tray item's place on screen (empty when the host does not say).
    using PrimaryAction = std::function<void(const QRect& anchor)>;

    // Whether a tray host (a status-notifier watcher) is there to show the item.
    static bool isAvailable();

    TrayItem(MenuBarState& state, Settings& settings, QObject* parent = nullptr);
    ~TrayItem() override;

    void show();
    // Re-reads the stored style and redraws; Settings calls it after the style changed.
    void restyle();
    void setPrimaryAction(PrimaryAction action);
    // Runs the primary action, as a left click does.
    void activate();

    MenuBarStyle style() const { return style_; }
    const QIcon& icon() const { return icon_; }
    const QString& toolTip() const { return toolTip_; }
    // How often the picture was redrawn; the tray is redrawn only when what it shows changed.
    int redraws() const { return redraws_; }
    QMenu* menu() const { return menu_.get(); }

signals:
    void openRequested();
    void settingsRequested();
    void quitRequested();

private:
    void scheduleRedraw();
    void redraw(bool force = false);
    MenuBarFigures figures() const;

    MenuBarState& state_;
    Settings& settings_;
    MenuBarStyle style_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    PrimaryAction primaryAction_;
    MenuBarFigures shown_;
    QIcon icon_;
    QString toolTip_;
    int redraws_ = 0;
    bool redrawPending_ = false;
};

} // namespace orvalis

/*
 * Shows the menu-bar figures as a tray icon with a context menu, and routes a left click to a
 * pluggable primary action. Changes in MenuBarState schedule one queued redraw per event-loop
 * turn. redraw rebuilds the icon and tooltip only when the figures the current style selects
 * differ from those last shown. restyle forces a redraw when the stored style changed.
 */
#include "app/App/Shell/TrayItem.h"

#include "app/Core/Values/L10n.h"
#include "app/Model/MenuBarState.h"
#include "platform/runtime/Settings.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace orvalis {

bool TrayItem::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayItem::TrayItem(MenuBarState& state, Settings& settings, QObject* parent)
    : QObject(parent), state_(state), settings_(settings), style_(storedMenuBarStyle(settings)),
      menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>())
{
    menu_->addAction(L10n::tr("Open Orvalis"), this, &TrayItem::openRequested);
    menu_->addAction(L10n::tr("Settings…"), this, &TrayItem::settingsRequested);
    menu_->addSeparator();
    menu_->addAction(L10n::tr("Quit Orvalis"), this, &TrayItem::quitRequested);
    tray_->setContextMenu(menu_.get());

    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a single click (Trigger) runs the action. Double and middle clicks do nothing here,
        // and the context menu is left to the tray.
        if (reason == QSystemTrayIcon::Trigger) activate();
    });
    for (auto signal : {&MenuBarState::scoreChanged, &MenuBarState::cpuChanged, &MenuBarState::memoryChanged,
                        &MenuBarState::cpuHistoryChanged}) {
        connect(&state_, signal, this, &TrayItem::scheduleRedraw);
    }
    // Forced, so the icon and tooltip are set before shown_ holds anything worth comparing.
    redraw(true);
}

TrayItem::~TrayItem() = default;

void TrayItem::show()
{
    tray_->show();
}

void TrayItem::restyle()
{
    const MenuBarStyle style = storedMenuBarStyle(settings_);
    if (style == style_) return;
    style_ = style;
    redraw(true);
}

void TrayItem::setPrimaryAction(PrimaryAction action)
{
    primaryAction_ = std::move(action);
}

void TrayItem::activate()
{
    if (primaryAction_) {
        primaryAction_(tray_->geometry());
    } else {
        // Without a primary action the click falls back to the openRequested signal.
        emit openRequested();
    }
}

void TrayItem::scheduleRedraw()
{
    // A pass publishes its figures one signal at a time; the tray is redrawn once for all.
    if (redrawPending_) return;
    redrawPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            redrawPending_ = false;
            redraw();
        },
        Qt::QueuedConnection);
}

MenuBarFigures TrayItem::figures() const
{
    return {state_.score(), state_.cpu(), state_.memory(), state_.cpuHistory()};
}

void TrayItem::redraw(bool force)
{
    const MenuBarFigures all = figures();
    const MenuBarFigures shown = MenuBarLabel::shownFigures(style_, all);
    // shown holds just the figures the style selects. When they equal the last ones and no force
    // is asked, nothing is redrawn and redraws_ stays the same.
    if (!force && shown == shown_) return;
    shown_ = shown;
    ++redraws_;
    icon_ = MenuBarLabel::icon(style_, all);
    toolTip_ = MenuBarLabel::toolTip(style_, all);
    tray_->setIcon(icon_);
    tray_->setToolTip(toolTip_);
}

} // namespace orvalis

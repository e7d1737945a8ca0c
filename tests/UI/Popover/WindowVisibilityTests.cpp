/*
 * Checks that anyWindowOnScreen ignores an exposed popup menu but reports a plain widget, a dialog
 * and the tray popover while each is shown, and reports nothing once all are hidden.
 */
#include "app/Model/WindowVisibility.h"
#include "app/UI/Kit/Animations.h"
#include "app/UI/Popover/MenuBarView.h"
#include "platform/fake/FakeClock.h"

#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace orvalis {
namespace {

// Shows the widget as a top-level window and waits until the platform has exposed it.
void showExposed(QWidget& widget)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

TEST(WindowVisibility, PopupMenusDoNotCountButWindowsDialogsAndThePopoverDo)
{
    EXPECT_FALSE(anyWindowOnScreen());

    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_FALSE(anyWindowOnScreen()) << "a bare popup menu";
    menu.hide();

    // Shows the widget, samples anyWindowOnScreen while it is exposed, then hides it before
    // returning, so each later check starts with nothing visible.
    const auto windowCounts = [](QWidget& widget) {
        showExposed(widget);
        const bool counted = anyWindowOnScreen();
        widget.hide();
        return counted;
    };
    QWidget window;
    EXPECT_TRUE(windowCounts(window)) << "a main window";
    QDialog dialog;
    EXPECT_TRUE(windowCounts(dialog)) << "a dialog";

    // With animations off, a fake clock and an empty state, the popover can be built and shown
    // outside the running app.
    Animations::setEnabled(false);
    FakeClock clock;
    MenuBarView::Environment env;
    env.state = [] { return MenuBarView::State{}; };
    env.clock = &clock;
    MenuBarView popover(std::move(env));
    EXPECT_TRUE(windowCounts(popover)) << "the tray popover";

    EXPECT_FALSE(anyWindowOnScreen()) << "everything hidden again";
}

} // namespace
} // namespace orvalis

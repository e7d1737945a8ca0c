/*
 * Checks PopoverPlacement::origin for a 360×600 popover on a 1920×1080 screen, using a table of
 * tray-icon rectangles and pointer positions. It then checks that a popover taller than the screen
 * keeps its top at y 0.
 */
#include "app/UI/Popover/PopoverPlacement.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(PopoverPlacement, UnderTheTrayIconElseByThePointerAlwaysOnScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(360, 600);
    const QPoint pointer(1000, 300);
    struct Case {
        const char* name;
        QRect anchor;
        QPoint pointer;
        QPoint expected;
    };
    // Expected origins centre the popover on the icon with a 4-pixel gap: 1012 − 180 = 832 across
    // and 24 + 4 = 28 down. The right-edge case clamps to 1920 − 360 = 1560.
    const Case cases[] = {
        {"top panel: centred under the icon", QRect(1000, 0, 24, 24), pointer, QPoint(832, 28)},
        {"bottom panel: above the icon", QRect(1000, 1056, 24, 24), pointer, QPoint(832, 1056 - 4 - 600)},
        {"icon at the right edge: pushed in", QRect(1900, 0, 20, 24), pointer, QPoint(1560, 28)},
        {"icon at the left edge: pushed in", QRect(0, 0, 20, 24), pointer, QPoint(0, 28)},
        {"no icon geometry: under the pointer", QRect(), pointer, QPoint(820, 305)},
        {"no icon geometry, pointer low: above it", QRect(), QPoint(10, 1000), QPoint(0, 1000 - 4 - 600)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopoverPlacement::origin(c.anchor, size, screen, c.pointer), c.expected) << c.name;

    // Taller than the screen: the top stays visible.
    EXPECT_EQ(PopoverPlacement::origin(QRect(), QSize(360, 2000), screen, pointer).y(), 0);
}

} // namespace
} // namespace orvalis

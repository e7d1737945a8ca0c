/*
 * Tests that ControlStyle makes tooltips and tool buttons follow the window's palette, in light
 * and dark. It also checks that the style keeps the application font it chose when a theme sets
 * another, and that Tab focus draws an accent ring. The range picker must move along its segments
 * with arrow, Home and End keys, stopping at either end. Both tests change the application-wide
 * style and palette and put them back at the end, since later tests share the same QApplication.
 */
#include "app/UI/Kit/ControlStyle.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/SegmentedPicker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvalis {
namespace {

// The tooltip colours are set to values unlike the window's, so a tooltip that used them would
// fail the checks.
QPalette windowColours(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xF5, 0xF5, 0xF7));
    palette.setColor(QPalette::WindowText, dark ? QColor(0xEB, 0xEB, 0xF0) : QColor(0x1D, 0x1D, 0x1F));
    palette.setColor(QPalette::Button, palette.color(QPalette::Window));
    // The themes' yellow note paper, which the tooltip must not take.
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    return palette;
}

// Qt's tooltip is a top-level widget of the QTipLabel class, so it is found by class name among
// the visible top-level windows.
QWidget* shownToolTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
    return nullptr;
}

TEST(ControlStyle, TooltipsAndButtonsFollowTheWindowColoursLightAndDark)
{
    // Kept to restore the style once both palettes have been checked.
    const QString previous = QApplication::style()->name();
    ControlStyle::install(*qApp);
    for (const bool dark : {false, true}) {
        const QPalette palette = windowColours(dark);
        QApplication::setPalette(palette);

        QWidget anchor;
        anchor.show();
        QToolTip::showText(QPoint(20, 20), QStringLiteral("Quit Orvalis"), &anchor);
        QWidget* tip = shownToolTip();
        ASSERT_NE(tip, nullptr);
        QImage tipImage(tip->size(), QImage::Format_ARGB32_Premultiplied);
        tip->render(&tipImage);
        // A pixel near the top middle of the tooltip must be the window colour, not the tooltip
        // base.
        EXPECT_EQ(tipImage.pixelColor(tip->width() / 2, 2), palette.color(QPalette::Window)) << dark;
        EXPECT_EQ(tip->palette().color(QPalette::ToolTipText), palette.color(QPalette::WindowText)) << dark;
        QToolTip::hideText();

        // A tool button: a flat fill with rounded corners, a shade of the window's own colour.
        QToolButton button;
        button.setFixedSize(32, 28);
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        // Pre-filling with the window colour makes any corner the button leaves unpainted read as
        // the window.
        image.fill(palette.color(QPalette::Window));
        button.render(&image, {}, {}, QWidget::DrawChildren);
        // The corner pixel tests the rounding, and two pixels at mid-height near each side must
        // match each other for a flat fill.
        const QColor corner = image.pixelColor(0, 0);
        const QColor left = image.pixelColor(4, 14);
        const QColor right = image.pixelColor(27, 14);
        EXPECT_EQ(corner, palette.color(QPalette::Window)) << "rounded, dark " << dark;
        EXPECT_NE(left, palette.color(QPalette::Window)) << "filled, dark " << dark;
        EXPECT_EQ(left, right) << "flat, dark " << dark;
        EXPECT_LT(std::abs(left.lightness() - palette.color(QPalette::Window).lightness()), 40) << dark;
    }

    // A desktop theme that sets its own font after start does not keep it.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 15));
    // Waits up to 2 s for the style to put its own family back after the serif font is set.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::font().family() == QStringLiteral("DejaVu Sans"); }, 2000));
    EXPECT_EQ(QApplication::font().pixelSize(), 13);

    // Restores the default palette and the earlier style so later tests start from them.
    QApplication::setPalette(QPalette());
    QApplication::setStyle(previous);
}

// Controls reached with Tab show a ring in the accent colour, light and dark; the range picker
// moves along its segments with the arrow keys.
TEST(ControlStyle, KeyboardFocusShowsARingAndArrowsMoveThePicker)
{
    const QString previous = QApplication::style()->name();
    ControlStyle::install(*qApp);
    for (const bool dark : {false, true}) {
        QPalette palette = windowColours(dark);
        // An accent colour distinct from every other palette entry, so the ring can be found by
        // exact colour.
        palette.setColor(QPalette::Highlight, dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF));
        QApplication::setPalette(palette);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* first = new QPushButton(QStringLiteral("Install"));
        auto* picker = new SegmentedPicker({QStringLiteral("Live"), QStringLiteral("12h"), QStringLiteral("24h")}, 0, 200,
                                           QStringLiteral("Range"));
        auto* button = new QPushButton(QStringLiteral("Copy"));
        for (QWidget* control : {static_cast<QWidget*>(first), static_cast<QWidget*>(picker), static_cast<QWidget*>(button)})
            layout->addWidget(control);
        window.show();
        // Keyboard focus and Tab need the window to be active before any key is sent.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus(Qt::OtherFocusReason);

        const auto picture = [](QWidget* widget) { return widget->grab().toImage(); };
        // The unfocused picture is taken before Tab, so a changed image proves a visible focus
        // state.
        const QImage pickerAtRest = picture(picker);
        QTest::keyClick(first, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), picker) << dark;
        EXPECT_NE(picture(picker), pickerAtRest) << "the picker shows its focus, dark " << dark;

        struct Press {
            Qt::Key key;
            qsizetype selected;
        };
        // Right moves on and stops at the last segment, Left moves back and stops at the first,
        // and Home and End jump to the ends: 1, 2, 2, 1, 0, 0, 2.
        for (const Press press : {Press{Qt::Key_Right, 1}, Press{Qt::Key_Right, 2}, Press{Qt::Key_Right, 2},
                                  Press{Qt::Key_Left, 1}, Press{Qt::Key_Home, 0}, Press{Qt::Key_Left, 0},
                                  Press{Qt::Key_End, 2}}) {
            QTest::keyClick(picker, press.key);
            EXPECT_EQ(picker->selectedIndex(), press.selected) << press.key;
        }

        const QImage buttonAtRest = picture(button);
        // From the picker, Tab must leave the widget rather than be used for moving between
        // segments.
        QTest::keyClick(picker, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button) << dark;
        const QImage ringed = picture(button);
        EXPECT_NE(ringed, buttonAtRest) << "the button shows its focus, dark " << dark;
        // The ring is drawn in the accent colour along the button's edge.
        bool accent = false;
        // Scans the middle row for a pixel exactly in the accent colour.
        for (int x = 0; x < ringed.width() && !accent; ++x)
            accent = ringed.pixelColor(x, ringed.height() / 2).rgb() == palette.color(QPalette::Highlight).rgb();
        EXPECT_TRUE(accent) << dark;
    }
    // Restores the default palette and the earlier style after both palettes are done.
    QApplication::setPalette(QPalette());
    QApplication::setStyle(previous);
}

} // namespace
} // namespace orvalis

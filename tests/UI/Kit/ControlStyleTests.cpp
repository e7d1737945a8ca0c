#include "app/UI/Kit/ControlStyle.h"
#include "app/UI/Kit/Palette.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvalis {
namespace {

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

QWidget* shownToolTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible()) return widget;
    return nullptr;
}

TEST(ControlStyle, TooltipsAndButtonsFollowTheWindowColoursLightAndDark)
{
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
        EXPECT_EQ(tipImage.pixelColor(tip->width() / 2, 2), palette.color(QPalette::Window)) << dark;
        EXPECT_EQ(tip->palette().color(QPalette::ToolTipText), palette.color(QPalette::WindowText)) << dark;
        QToolTip::hideText();

        // A tool button: a flat fill with rounded corners, a shade of the window's own colour.
        QToolButton button;
        button.setFixedSize(32, 28);
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(palette.color(QPalette::Window));
        button.render(&image, {}, {}, QWidget::DrawChildren);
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
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::font().family() == QStringLiteral("DejaVu Sans"); }, 2000));
    EXPECT_EQ(QApplication::font().pixelSize(), 13);

    QApplication::setPalette(QPalette());
    QApplication::setStyle(previous);
}

} // namespace
} // namespace orvalis

/*
 * Builds the settings window around a SettingsView made as full as it gets, with an install error
 * shown, and checks it on screens of several sizes. SettingsWindow::make takes the view and the
 * free screen area. Each case then checks that the window opens at its content's height within
 * that area, scrolls only what does not fit, and clips no widget, using expectNothingClipped. A
 * second test checks that Escape and Ctrl+W close and delete the window.
 */
#include "app/App/Shell/SettingsWindow.h"
#include "app/Core/CommandLine/CommandLineTool.h"
#include "app/UI/Settings/SettingsView.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Fixed tool and history paths and a helper reported as not registered, so every case gets the
// same content.
std::unique_ptr<SettingsView> settingsView()
{
    const QString tool = QStringLiteral("/usr/libexec/orvalis/orvalis");
    SettingsEnvironment env;
    env.historyPath = QStringLiteral("/home/robin/.local/share/Orvalis/history.sqlite");
    env.helper.status = [] { return HelperServiceStatus::notRegistered; };
    env.claudeCommand = CommandLineTool::claudeCommand(tool);
    env.mcpEntry = CommandLineTool::mcpEntry(tool);
    auto view = std::make_unique<SettingsView>(std::move(env));
    // An install error is shown so a wrapped message line is part of what must fit.
    view->installMessage()->setText(QStringLiteral("Could not link ~/.local/bin/orvalis: Permission denied"));
    view->installMessage()->show();
    return view;
}

// Every shown widget of `root` has the room its content asks for inside its parent.
void expectNothingClipped(QWidget* root, const char* screen)
{
    // Walks every descendant; hidden ones and separate windows are skipped, as they take no room
    // here.
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(root) || child->isWindow()) continue;
        const QString what = QStringLiteral("%1 \"%2\" on %3")
                                 .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName(),
                                      QString::fromLatin1(screen));
        const QWidget* parent = child->parentWidget();
        // A scroll area's child and its viewport's child may be larger than their parent, since
        // that is what scrolls.
        if (!qobject_cast<const QScrollArea*>(parent) && parent->objectName() != QLatin1String("qt_scrollarea_viewport")) {
            EXPECT_TRUE(parent->rect().contains(child->geometry())) << qPrintable(what);
        }
        const QSize minimum = child->minimumSizeHint();
        // An invalid hint means the widget asks for no minimum.
        if (minimum.isValid()) {
            EXPECT_GE(child->width(), minimum.width()) << qPrintable(what);
            EXPECT_GE(child->height(), minimum.height()) << qPrintable(what);
        }
        // A wrapped label needs the height its text takes at its present width.
        if (auto* label = qobject_cast<QLabel*>(child); label && label->wordWrap() && !label->text().isEmpty()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << qPrintable(what);
        }
        // A button narrower than its hint would cut its text.
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(what);
        }
    }
}

TEST(SettingsWindow, OpensAtItsContentsHeightWithinTheScreenAndScrollsTheRest)
{
    struct Case {
        const char* screen;
        QRect available; // a 768-px-high screen less its panel, in the window's own pixels
        bool scrolls;
    };
    const Case cases[] = {
        {"1366x768 at 1x", QRect(0, 0, 1366, 740), true},
        {"1366x768 at 2x", QRect(0, 0, 683, 370), true},
        {"2560x1440 at 1x", QRect(0, 0, 2560, 1412), false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> window = SettingsWindow::make(settingsView(), c.available);
        // The unique_ptr owns the window, so closing must not delete it as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Laid out and shown without putting it on the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        // Lets the pending layout run before sizes are read.
        QCoreApplication::processEvents();
        auto* scroll = window->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QWidget* content = scroll->widget();
        EXPECT_GE(window->width(), SettingsWindow::width) << c.screen;
        EXPECT_LE(window->height(), c.available.height() - SettingsWindow::frameAllowance.height()) << c.screen;
        // The content is laid out whole, never squeezed into the window; what does not fit scrolls.
        EXPECT_GE(content->height(), content->heightForWidth(content->width())) << c.screen;
        // Content as wide as the viewport means no sideways scrolling.
        EXPECT_EQ(content->width(), scroll->viewport()->width()) << c.screen;
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.scrolls) << c.screen;
        // The scroll range is just what overflows: content height less viewport height, or 0.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), std::max(0, content->height() - scroll->viewport()->height()))
            << c.screen;
        if (!c.scrolls) {
            // Without scrolling the content fills the viewport exactly, so the window is as tall
            // as its content.
            EXPECT_EQ(content->height(), scroll->viewport()->height()) << c.screen;
        }
        expectNothingClipped(content, c.screen);
    }
}

TEST(SettingsWindow, EscapeAndControlWClose)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // Released into a QPointer because closing is expected to delete the window, which turns
        // the pointer null.
        QPointer<QWidget> window = SettingsWindow::make(settingsView(), QRect(0, 0, 1366, 740)).release();
        window->show();
        // Keys go to the active window, so wait until it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, keys);
        // Events are processed for up to 10 s until the deletion has happened.
        QDeadlineTimer deadline(10000);
        while (window && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(window.isNull()) << qPrintable(keys.toString());
        // Deletes the window only if it outlived the wait; a null QPointer deletes nothing.
        delete window;
    }
}

} // namespace
} // namespace orvalis

// Tabs through every gallery scene: each control a click reaches is reached by the keyboard
// too, and Tab comes back round to where it started.
#include "tests/UI/Gallery/SceneWalk.h"

#include <QApplication>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Names a widget by its class and its accessible name, or its object name when no accessible name
// is set.
QString describe(const QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                           widget->accessibleName().isEmpty() ? widget->objectName()
                                                                               : widget->accessibleName());
}

class GallerySceneKeyboard : public testing::TestWithParam<gallery::Scene> {};

TEST_P(GallerySceneKeyboard, TabReachesEveryControl)
{
    std::unique_ptr<QWidget> root = test::showScene(GetParam(), true);
    QList<QWidget*> controls;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // Only visible, enabled controls inside the scene that Tab can focus count; a widget with
        // a focus proxy is left out, since focus passes on to the proxy.
        if (widget->isVisibleTo(root.get()) && widget->isEnabledTo(root.get()) && !widget->isWindow()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            controls.append(widget);
    }
    if (controls.isEmpty()) return;
    // Key presses and focus only reach widgets of the active window.
    QApplication::setActiveWindow(root.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    controls.first()->setFocus(Qt::TabFocusReason);

    QSet<QWidget*> reached;
    // The round is judged against whatever actually took the focus.
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    bool cameRound = false;
    // A full round needs at most one press per control; twice that plus four ends a Tab caught
    // among a few widgets. With 3 controls, at most 10 presses.
    for (qsizetype press = 0; press < 2 * controls.size() + 4; ++press) {
        QWidget* focused = QApplication::focusWidget();
        // With the focus lost, the round cannot close, so cameRound stays false.
        if (!focused) break;
        reached.insert(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        if (QApplication::focusWidget() == first) {
            cameRound = true;
            break;
        }
    }
    QStringList missed;
    for (QWidget* control : controls) {
        if (!reached.contains(control)) missed.append(describe(control));
    }
    EXPECT_TRUE(missed.isEmpty()) << "Tab never reaches: " << qPrintable(missed.join(u", "));
    // Names the widget left holding the focus, or the scene itself when none has it.
    EXPECT_TRUE(cameRound) << "Tab is held by " << qPrintable(describe(QApplication::focusWidget()
                                                                            ? QApplication::focusWidget()
                                                                            : root.get()));
}

INSTANTIATE_TEST_SUITE_P(Scenes, GallerySceneKeyboard, testing::ValuesIn(gallery::scenes()), test::sceneTestName);

} // namespace
} // namespace orvalis

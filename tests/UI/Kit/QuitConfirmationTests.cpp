/*
 * Tests the dialog that asks before a quit or stop goes ahead: a QuitConfirmation tied to a parent
 * window takes PendingQuit requests and shows each as a window-modal QMessageBox. box() gives the
 * open box and pending() the unanswered request; the tests expect both to read empty once the user
 * answers. Each request's action here only bumps a counter, so the tests can check whether it ran:
 * once for the destructive button, never for cancel or Escape, and never for a request that a
 * newer one replaced.
 */
#include "app/UI/Kit/PendingQuit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Gives the first button with the wanted role, or nullptr if none has it; callers dereference the
// result without checking, so a missing role crashes the test instead of failing it.
QAbstractButton* buttonWithRole(QMessageBox* box, QMessageBox::ButtonRole role)
{
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == role) return button;
    }
    return nullptr;
}

class QuitConfirmationTest : public testing::Test {
protected:
    // The action only counts its runs through counter; force selects the forced variant, whose
    // destructive button reads "Force Quit" instead of "Quit".
    PendingQuit request(const QString& title, bool force, int* counter)
    {
        return PendingQuit::make(title, QStringLiteral("Unsaved work may be lost."), force, [counter] { ++*counter; });
    }

    // Declared before confirmation so it exists when confirmation takes its address, and is
    // destroyed after it.
    QWidget window;
    QuitConfirmation confirmation{&window};
};

TEST_F(QuitConfirmationTest, ShowsTheRequestWindowModally)
{
    int runs = 0;
    confirmation.request(request(QStringLiteral("Quit “Editor”?"), false, &runs));
    QMessageBox* box = confirmation.box();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Quit “Editor”?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Unsaved work may be lost."));
    EXPECT_EQ(buttonWithRole(box, QMessageBox::DestructiveRole)->text(), QStringLiteral("Quit"));

    // Asked while the first box is still open, so this request replaces that one.
    confirmation.request(request(QStringLiteral("Force quit?"), true, &runs));
    EXPECT_EQ(buttonWithRole(confirmation.box(), QMessageBox::DestructiveRole)->text(), QStringLiteral("Force Quit"));
}

TEST_F(QuitConfirmationTest, ASentenceOfAUsualLineStaysOnOneLine)
{
    struct Case {
        QString message;
        bool oneLine;
    };
    const Case cases[] = {
        {QStringLiteral("Stopping shop-web frees 420 MB and port 5173."), true},
        {QStringLiteral("Unsaved work may be lost."), true},
        // Past the box's widest, a sentence wraps rather than widening it without end.
        {QString(QStringLiteral("Very long sentence that goes on. ")).repeated(8), false},
    };
    for (const Case& c : cases) {
        confirmation.request(PendingQuit::confirming(QStringLiteral("Stop site?"), c.message, QStringLiteral("Stop"), [] {}));
        QMessageBox* box = confirmation.box();
        ASSERT_TRUE(box);
        // Lets queued layout events run so the label has its final width before it is measured.
        QCoreApplication::processEvents();
        // Found by the object name QMessageBox gives the label that holds the informative text.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_TRUE(label);
        const int needed = label->fontMetrics().horizontalAdvance(c.message);
        // One line means the label is at least as wide as the message's full advance; eight
        // repeats run past the 520 px cap, so that sentence must wrap.
        EXPECT_EQ(label->width() >= needed, c.oneLine) << qPrintable(c.message);
        EXPECT_LE(label->width(), 520) << qPrintable(c.message);
    }
}

TEST_F(QuitConfirmationTest, CancelAndEscapeRunNothingAndClearTheRequest)
{
    int runs = 0;
    confirmation.request(request(QStringLiteral("Quit?"), false, &runs));
    QTest::mouseClick(buttonWithRole(confirmation.box(), QMessageBox::RejectRole), Qt::LeftButton);
    EXPECT_FALSE(confirmation.pending());
    EXPECT_FALSE(confirmation.box());

    confirmation.request(request(QStringLiteral("Quit?"), false, &runs));
    QTest::keyClick(confirmation.box(), Qt::Key_Escape);
    EXPECT_FALSE(confirmation.pending());
    EXPECT_EQ(runs, 0);
}

TEST_F(QuitConfirmationTest, DestructiveButtonRunsTheActionOnce)
{
    int runs = 0;
    confirmation.request(request(QStringLiteral("Force quit?"), true, &runs));
    QAbstractButton* confirm = buttonWithRole(confirmation.box(), QMessageBox::DestructiveRole);
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(confirmation.pending());
    // Flushing deferred deletions shows that tearing down the answered box does not run the action
    // a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(runs, 1);
}

TEST_F(QuitConfirmationTest, NewRequestReplacesAnUnansweredOne)
{
    int firstRuns = 0;
    int secondRuns = 0;
    confirmation.request(request(QStringLiteral("First"), false, &firstRuns));
    QPointer<QMessageBox> firstBox = confirmation.box();
    const PendingQuit second = request(QStringLiteral("Second"), false, &secondRuns);
    confirmation.request(second);
    EXPECT_EQ(confirmation.pending(), second);
    // The replaced box may already be deleted or only hidden; either passes.
    EXPECT_TRUE(!firstBox || !firstBox->isVisible());

    QTest::mouseClick(buttonWithRole(confirmation.box(), QMessageBox::DestructiveRole), Qt::LeftButton);
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(secondRuns, 1);
    EXPECT_FALSE(confirmation.pending());
}

} // namespace
} // namespace orvalis

/*
 * Tests how StartupItemRows turns startup items into rows and scope sections, and how
 * StartupItemsView reveals an item and removes it only after confirmation. The row tests use a
 * path check under which only /usr/bin/present exists, so each program path decides whether an
 * item is a leftover. The view test runs against a ModelRig, whose main queue must be run before
 * results and removals reach the model.
 */
#include "app/UI/Startup/StartupItemRows.h"
#include "app/UI/Startup/StartupItemsView.h"
#include "app/UI/Kit/PendingQuit.h"
#include "tests/Model/ModelRig.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using Scope = StartupItem::Scope;

// The config path is /cfg/<label>.desktop; a null program means the item names no program file.
StartupItem item(QString label, Scope scope, std::optional<QString> program, bool atLoad = false, bool keepAlive = false,
                 bool loaded = false)
{
    return StartupItem{label, QStringLiteral("/cfg/") + label + QStringLiteral(".desktop"), std::move(program), scope,
                       atLoad, keepAlive, loaded};
}

// Only /usr/bin/present exists.
bool onlyPresent(const QString& path)
{
    // Passed as the existence check to the leftover test.
    return path == QStringLiteral("/usr/bin/present");
}

TEST(StartupItemRows, RowsFollowTheItemsFlagsAndTheLeftoverTest)
{
    struct Case {
        StartupItem item;
        bool leftover, running, removable;
        const char* program;
        const char* schedule;
    };
    const QString gone = QStringLiteral("/usr/bin/gone");
    const QString present = QStringLiteral("/usr/bin/present");
    // From these cases: a missing program file makes a leftover in any scope, and no program means
    // no leftover. Running follows the loaded flag. Of these leftovers, only the user-scope one is
    // removable. At-load plus keep-alive reads "Always on", at-load alone "At login", and anything
    // else shows no schedule.
    const Case cases[] = {
        {item("both", Scope::user, present, true, true), false, false, false, "/usr/bin/present", "Always on"},
        {item("login", Scope::user, present, true), false, false, false, "/usr/bin/present", "At login"},
        {item("loadedLeftover", Scope::user, gone, false, false, true), true, true, true, "/usr/bin/gone", ""},
        {item("inside", Scope::user, std::nullopt), false, false, false, "Runs from inside its app", ""},
        {item("shared", Scope::allUsers, gone), true, false, false, "/usr/bin/gone", ""},
        {item("daemon", Scope::system, gone), true, false, false, "/usr/bin/gone", ""},
    };
    for (const Case& c : cases) {
        // The leftover verdict is computed first and handed to row, with an empty third argument
        // to isLeftover.
        const StartupItemRows::Row row = StartupItemRows::row(c.item, StartupLeftover::isLeftover(c.item, onlyPresent, {}));
        SCOPED_TRACE(c.item.label.toStdString());
        EXPECT_EQ(row.leftover, c.leftover);
        EXPECT_EQ(row.running, c.running);
        EXPECT_EQ(row.removable, c.removable);
        EXPECT_EQ(row.program, c.program);
        EXPECT_EQ(row.schedule, c.schedule);
    }
}

TEST(StartupItemRows, SectionsOnlyForScopesWithItemsInScopeOrder)
{
    // An empty list gives no sections.
    EXPECT_TRUE(StartupItemRows::sections({}, onlyPresent, {}).isEmpty());
    const QList<StartupItem> items = {item("d", Scope::system, std::nullopt), item("b", Scope::user, std::nullopt),
                                      item("a", Scope::user, std::nullopt)};
    // User comes before system although the system item is listed first, and allUsers has no
    // items, so it gets no section.
    const auto sections = StartupItemRows::sections(items, onlyPresent, {});
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].scope, Scope::user);
    EXPECT_EQ(sections[1].scope, Scope::system);
    // The published order stands within a section.
    EXPECT_EQ(sections[0].rows[0].item.label, "b");
    EXPECT_EQ(sections[0].rows[1].item.label, "a");
    EXPECT_EQ(StartupItemRows::header(Scope::allUsers), "Startup programs for all users");
}

TEST(StartupItemsView, ConfirmedRemovalReachesTheModelAndCancelDoesNot)
{
    test::ModelRig rig;
    // Its program path does not exist, so the page shows it as a leftover with remove and reveal
    // buttons.
    const StartupItem leftover = item("old", Scope::user, QStringLiteral("/nonexistent/orvalis-test/old"));
    rig.machine.startupItems = {leftover};
    rig.model->rescanStartupItems();
    // The rescan's result reaches the model only once the rig's main queue runs, and it must
    // arrive before the page is built.
    rig.main.runPending();
    QStringList revealed;
    StartupItemsView page(*rig.model, {[&revealed](const QString& path) { revealed.append(path); }});

    auto* remove = page.findChild<QPushButton*>(QStringLiteral("remove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_NE(page.findChild<QLabel*>(QStringLiteral("leftover")), nullptr);
    page.findChild<QPushButton*>(QStringLiteral("reveal"))->click();
    // Reveal passes the item's config file path, not its program.
    EXPECT_EQ(revealed, QStringList{leftover.filePath});

    remove->click();
    ASSERT_NE(page.confirmation()->box(), nullptr);
    EXPECT_EQ(page.confirmation()->box()->text(), "Remove old?");
    // Rejecting the box must leave the model untouched.
    page.confirmation()->box()->reject();
    EXPECT_TRUE(rig.removedStartupItems.isEmpty());

    remove->click();
    QMessageBox* box = page.confirmation()->box();
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) {
            EXPECT_EQ(button->text(), "Move to Trash");
            button->click();
        }
    }
    // The removal is queued on the main queue, so it is recorded only after that queue runs.
    rig.main.runPending();
    EXPECT_EQ(rig.removedStartupItems, QList<QString>{leftover.filePath});
}

} // namespace
} // namespace orvalis

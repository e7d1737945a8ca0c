/*
 * Checks that the settings view built from machineSettingsEnvironment acts on the real runtime
 * paths. The open-at-login toggle creates and deletes an autostart desktop entry under the config
 * home, and the history label names the store file in the data folder.
 */
#include "app/App/Wiring/MachineParts.h"
#include "app/UI/Settings/SettingsView.h"
#include "platform/runtime/Paths.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace orvalis {
namespace {

TEST(SettingsWiring, OpenAtLoginWritesAndRemovesTheAutostartEntry)
{
    const QString entry = Paths::configHome() + "/autostart/com.tolvanero.Orvalis.desktop";
    SettingsView view(machineSettingsEnvironment());
    EXPECT_FALSE(view.loginToggle()->isChecked());

    view.loginToggle()->click();
    ASSERT_TRUE(QFileInfo(entry).isFile());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The Exec line must name the running binary exactly, on a line of its own.
    EXPECT_TRUE(file.readAll().contains("\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n"));
    EXPECT_TRUE(view.loginError()->isHidden());

    // A window opened later shows the state on disk.
    EXPECT_TRUE(SettingsView(machineSettingsEnvironment()).loginToggle()->isChecked());

    view.loginToggle()->click();
    // A second click deletes the entry and unchecks the toggle.
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(view.loginToggle()->isChecked());
}

TEST(SettingsWiring, HistoryFileIsTheStoreInTheDataFolder)
{
    SettingsView view(machineSettingsEnvironment());
    EXPECT_EQ(view.findChild<QLabel*>("historyPath")->text(), Paths::dataFolder() + "/history.sqlite");
}

} // namespace
} // namespace orvalis

/*
 * Tests switching an XDG autostart entry on and off inside a temporary home. setEnabled(true)
 * writes a desktop file named after the id into the given folder, and setEnabled(false) deletes
 * it. isEnabled reads the state back from disk. setEnabled returns std::nullopt on success and a
 * message on failure. The quoting of the Exec value is checked through contents() alone.
 */
#include "platform/linux/loginitem/XdgAutostartEntry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace orvalis {
namespace {

QByteArray read(const QString& path)
{
    QFile file(path);
    // An absent or unreadable file reads as empty, so the prefix and content checks fail instead
    // of the test crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(XdgAutostartEntry, SwitchingOnWritesTheEntryAndOffRemovesIt)
{
    QTemporaryDir home;
    // config/autostart does not exist yet, so setEnabled(true) has to create the folder itself.
    XdgAutostartEntry entry(home.filePath("config/autostart"), "com.tolvanero.Orvalis", "/usr/bin/Orvalis");
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_EQ(entry.setEnabled(false), std::nullopt); // nothing to remove is fine

    EXPECT_EQ(entry.setEnabled(true), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
    const QByteArray written = read(home.filePath("config/autostart/com.tolvanero.Orvalis.desktop"));
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(written.contains("\nExec=/usr/bin/Orvalis\n"));
    // Written whole through a temporary file: nothing else is left in the folder.
    EXPECT_EQ(QDir(home.filePath("config/autostart")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    EXPECT_EQ(entry.setEnabled(false), std::nullopt);
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(QFileInfo::exists(entry.entryPath()));
}

TEST(XdgAutostartEntry, FailureIsReportedAndTheStateReadBack)
{
    QTemporaryDir home;
    // A file where the autostart folder belongs.
    QFile blocker(home.filePath("autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartEntry entry(home.filePath("autostart"), "com.tolvanero.Orvalis", "/usr/bin/Orvalis");
    // The folder cannot be made over the plain file, so the write fails and a non-empty message
    // comes back.
    const auto error = entry.setEnabled(true);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    // isEnabled follows what is on disk after a failed write, not the state that was asked for.
    EXPECT_FALSE(entry.isEnabled());
}

TEST(XdgAutostartEntry, AnEntryTurnedOffByTheSessionCountsAsOff)
{
    QTemporaryDir home;
    XdgAutostartEntry entry(home.path(), "com.tolvanero.Orvalis", "/usr/bin/Orvalis");
    QFile file(entry.entryPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Hidden=true marks the entry as switched off even though the file exists.
    file.write("[Desktop Entry]\nType=Application\nExec=Orvalis\nHidden=true\n");
    file.close();
    EXPECT_FALSE(entry.isEnabled());
    // Switching on replaces it with a live entry.
    EXPECT_EQ(entry.setEnabled(true), std::nullopt);
    EXPECT_TRUE(entry.isEnabled());
}

TEST(XdgAutostartEntry, ExecutablePathIsQuotedForTheExecKey)
{
    struct Case {
        const char* executable;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/Orvalis", "/usr/bin/Orvalis"},
        {"/opt/My Apps/Orvalis", "\"/opt/My Apps/Orvalis\""},
        {"/opt/a$b`c\"d\\e/Orvalis", "\"/opt/a\\$b\\`c\\\"d\\\\e/Orvalis\""},
        {"/opt/100%/Orvalis", "/opt/100%%/Orvalis"},
        {"/opt/a\nKey=x/Orvalis", "\"/opt/a Key=x/Orvalis\""},
    };
    for (const Case& c : cases) {
        // The folder "/unused" is never touched here: only contents() is called.
        XdgAutostartEntry entry("/unused", "com.tolvanero.Orvalis", QString::fromUtf8(c.executable));
        const QByteArray contents = entry.contents();
        EXPECT_TRUE(contents.contains("\nExec=" + QByteArray(c.exec) + "\n")) << contents.constData();
        // There are always seven newline characters whatever the path, so no executable name can
        // add a line to the entry.
        EXPECT_EQ(contents.count('\n'), 7) << c.executable;
    }
}

} // namespace
} // namespace orvalis

/*
 * Checks that Paths derives home, the XDG data folder and the app's data folder from the
 * environment that test::temporaryHome sets up, and that dataFolder creates its folder.
 */
#include "platform/runtime/Paths.h"

#include "tests/support/TestEnvironment.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace orvalis;

TEST(Paths, FollowTheEnvironmentAndCreateAPrivateDataFolder)
{
    const QString home = test::temporaryHome();
    EXPECT_EQ(Paths::home(), home);
    EXPECT_EQ(Paths::applicationSupport(), home + "/.local/share");
    const QString folder = Paths::dataFolder();
    EXPECT_EQ(folder, home + "/.local/share/Orvalis");
    struct stat st{};
    ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &st), 0);
    // Mode 0700: only the owner may read, write or enter the data folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, RelativeXdgValuesAreIgnored)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", "relative/share", 1);
    // A relative XDG_DATA_HOME must fall back to home plus /.local/share.
    EXPECT_EQ(Paths::applicationSupport(), test::temporaryHome() + "/.local/share");
    // Restores the variable so later tests see the environment temporaryHome prepared.
    setenv("XDG_DATA_HOME", saved.constData(), 1);
}

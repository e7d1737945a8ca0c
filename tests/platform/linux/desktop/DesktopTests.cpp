/*
 * Tests three desktop helpers. LinuxDesktopSettings finds a power-settings program on a
 * colon-separated search path, choosing by the desktop name, and starts it through a
 * CommandRunner. LinuxCommandRunner::start launches a program by absolute path without waiting for
 * it. LinuxComputerName prefers the pretty name from etc/machine-info over the kernel host name,
 * read under a given root folder.
 */
#include "platform/linux/command/LinuxCommandRunner.h"
#include "platform/linux/desktop/LinuxComputerName.h"
#include "platform/linux/desktop/LinuxDesktopSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Creates any missing parent folders, then writes the bytes. Permissions are set after closing. By
// default only the owner may read and write, so the file is not executable.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    file.setPermissions(permissions);
}

const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A CommandRunner that launches nothing: start only records each path and argument list and
// reports success, so the test can see exactly what would have been started.
class RecordingRunner final : public CommandRunner {
public:
    QString run(const QString&, const QStringList&, double) override { return {}; }
    bool start(const QString& path, const QStringList& arguments) override
    {
        started.append(LinuxDesktopSettings::Launch{path, arguments});
        return true;
    }
    QList<LinuxDesktopSettings::Launch> started;
};

TEST(LinuxDesktopSettings, FindsTheDesktopsPowerPanelOnThePath)
{
    QTemporaryDir dir;
    const QString gnomeBin = dir.filePath(QStringLiteral("gnome"));
    const QString kdeBin = dir.filePath(QStringLiteral("kde"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    writeFile(gnomeBin + QStringLiteral("/gnome-control-center"), "#", executable);
    writeFile(kdeBin + QStringLiteral("/systemsettings"), "#", executable);
    // Not executable: not a program to start.
    writeFile(plain + QStringLiteral("/gnome-control-center"), "#");

    using Launch = LinuxDesktopSettings::Launch;
    const Launch gnome{gnomeBin + QStringLiteral("/gnome-control-center"), {QStringLiteral("power")}};
    const Launch kde{kdeBin + QStringLiteral("/systemsettings"), {QStringLiteral("kcm_powerdevilprofilesconfig")}};
    // Both folders, with the GNOME one first; search order follows this string.
    const QString both = gnomeBin + u':' + kdeBin;
    EXPECT_EQ(LinuxDesktopSettings::findPowerSettings(both, QStringLiteral("GNOME")), gnome);
    EXPECT_EQ(LinuxDesktopSettings::findPowerSettings(both, QStringLiteral("KDE")), kde);
    // The desktop list "ubuntu:GNOME" names GNOME, but plain's gnome-control-center is not
    // executable, so the KDE panel found later on the path is returned instead.
    EXPECT_EQ(LinuxDesktopSettings::findPowerSettings(plain + u':' + kdeBin, QStringLiteral("ubuntu:GNOME")), kde);
    EXPECT_EQ(LinuxDesktopSettings::findPowerSettings(plain, QString()), std::nullopt);
    // Relative folders depend on where the app was started; they are not searched.
    QDir::setCurrent(dir.path());
    // With the current folder set to the temporary folder, "gnome" would resolve to a real panel,
    // yet the result is still empty.
    EXPECT_EQ(LinuxDesktopSettings::findPowerSettings(QStringLiteral("gnome"), QString()), std::nullopt);

    RecordingRunner runner;
    // No executable panel is on this path, so the settings object can neither report nor open one.
    LinuxDesktopSettings none(plain, QString(), runner);
    EXPECT_FALSE(none.canOpenPowerSettings());
    EXPECT_FALSE(none.openPowerSettings());
    // With no desktop name, the first panel on the path (GNOME) is chosen.
    LinuxDesktopSettings found(both, QString(), runner);
    EXPECT_TRUE(found.canOpenPowerSettings());
    EXPECT_TRUE(found.openPowerSettings());
    // Exactly one launch is recorded, and only from the successful open, with the GNOME panel's
    // path and its "power" argument.
    EXPECT_EQ(runner.started, QList<Launch>{gnome});
}

TEST(LinuxCommandRunner, StartsAProgramWithoutWaitingForIt)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("started"));
    LinuxCommandRunner runner;
    // A bare program name is rejected even though "touch" would be found on PATH; only absolute
    // paths are started.
    EXPECT_FALSE(runner.start(QStringLiteral("touch"), {marker})) << "relative paths are refused";
    EXPECT_FALSE(runner.start(dir.filePath(QStringLiteral("missing")), {}));
    ASSERT_TRUE(runner.start(QStringLiteral("/usr/bin/touch"), {marker}));
    // start returns before the child has run, so the marker is polled for up to 10 seconds.
    QDeadlineTimer deadline(10'000);
    while (!QFileInfo::exists(marker) && !deadline.hasExpired()) QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST(LinuxComputerName, PrefersThePrettyNameOverTheHostName)
{
    // The value may be bare, single-quoted or double-quoted, and inside double quotes a backslash
    // escapes a quote. An empty value, or no PRETTY_HOSTNAME key at all, yields no name.
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {"PRETTY_HOSTNAME=Workbench\n", QStringLiteral("Workbench")},
        {"CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's Laptop\"\n", QStringLiteral("Anna's Laptop")},
        {"PRETTY_HOSTNAME='Say \"hi\"'", QStringLiteral("Say \"hi\"")},
        {"PRETTY_HOSTNAME=\"A \\\"quoted\\\" name\"", QStringLiteral("A \"quoted\" name")},
        {"PRETTY_HOSTNAME=\"\"\n", std::nullopt},
        {"CHASSIS=desktop\n", std::nullopt},
    };
    for (const auto& [file, name] : cases) EXPECT_EQ(LinuxComputerName::prettyHostName(file), name) << file.toStdString();

    QTemporaryDir root;
    // With neither file under the root, the name is empty.
    EXPECT_EQ(LinuxComputerName(root.path()).localizedName(), QString());
    writeFile(root.filePath(QStringLiteral("proc/sys/kernel/hostname")), "box-17\n");
    // The trailing newline in the kernel host name file is not part of the name.
    EXPECT_EQ(LinuxComputerName(root.path()).localizedName(), QStringLiteral("box-17"));
    writeFile(root.filePath(QStringLiteral("etc/machine-info")), "PRETTY_HOSTNAME=\"Anna's Laptop\"\n");
    EXPECT_EQ(LinuxComputerName(root.path()).localizedName(), QStringLiteral("Anna's Laptop"));
}

} // namespace
} // namespace orvalis

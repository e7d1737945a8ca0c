/*
 * Installs the built command-line program as a symbolic link under a temporary home, then checks
 * that starting that link prints the usage text and exits with 0.
 */
#include "app/Core/CommandLine/CommandLineTool.h"
#include "platform/linux/command/LinuxCommandRunner.h"
#include "platform/linux/files/LinuxFileLinks.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace orvalis {
namespace {

TEST(InstalledLink, RunsTheBuiltProgram)
{
    QTemporaryDir home;
    const QString link = home.filePath(".local/bin/orvalis");
    LinuxCommandRunner runner;
    // Places holds the built program's path, the link to create, the login shell and a runner
    // bound to a real LinuxCommandRunner for install to use.
    const CommandLineTool::Places places{ORVALIS_CLI_EXECUTABLE, link, CommandLineTool::loginShell(),
                                         std::bind_front(&LinuxCommandRunner::run, &runner)};
    LinuxFileLinks files;
    const QString message = CommandLineTool::install(places, files);
    EXPECT_TRUE(message.startsWith("Installed")) << message.toStdString();
    ASSERT_TRUE(QFileInfo(link).isSymLink());

    QProcess process;
    process.start(link, {"--help"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("Usage: orvalis"));
}

} // namespace
} // namespace orvalis

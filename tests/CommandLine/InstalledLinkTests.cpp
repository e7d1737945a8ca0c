#include "app/Core/CommandLine/CommandLineTool.h"
#include "app/Core/Processes/Shell.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace orvalis {
namespace {

TEST(InstalledLink, RunsTheBuiltProgram)
{
    QTemporaryDir home;
    const QString link = home.filePath(".local/bin/orvalis");
    const CommandLineTool::Places places{ORVALIS_CLI_EXECUTABLE, link, CommandLineTool::loginShell(), &Shell::run};
    const QString message = CommandLineTool::install(places, FileLinks::system());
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

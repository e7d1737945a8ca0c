/*
 * Tests install(), which links the packaged tool into ~/.local/bin and picks its message from
 * which PATH holds that folder: a new terminal's, only a login shell's, or neither.
 * TemporaryInstall makes a throwaway home with tool and link paths and a Places whose shell runner
 * returns the shellOutput string instead of starting a shell. Each case can therefore set
 * sessionPath and shellOutput before calling run(). The remaining tests cover reading the last
 * __PATH__ marker, picking a startup file and login shell, shell quoting and the MCP JSON entry.
 * Some of them run real programs through LinuxCommandRunner.
 */
#include "app/Core/CommandLine/CommandLineTool.h"

#include "platform/linux/command/LinuxCommandRunner.h"
#include "platform/linux/files/LinuxFileLinks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QTemporaryDir>

namespace orvalis {
namespace {

using namespace CommandLineTool;

// One static runner serves every call; the tests compare the text it returns with the program's
// expected output.
QString runProgram(const QString& path, const QStringList& arguments, double timeoutSeconds)
{
    static LinuxCommandRunner runner;
    return runner.run(path, arguments, timeoutSeconds);
}

// A temporary home with an executable tool and the link place inside it.
struct TemporaryInstall {
    QTemporaryDir dir;
    // Member initialisers run in declaration order, so dir is declared first and these paths land
    // inside it.
    QString tool = dir.filePath("app/libexec/orvalis/orvalis");
    QString link = dir.filePath("home/.local/bin/orvalis");
    // The shape a login shell's output takes here: a newline, the __PATH__ marker, then the PATH,
    // which includes the link folder.
    QString shellOutput = QStringLiteral("\n__PATH__/usr/bin:") + dir.filePath("home/.local/bin");
    QString sessionPath = QStringLiteral("/usr/bin:") + dir.filePath("home/.local/bin");
    LinuxFileLinks files;

    void writeTool()
    {
        QDir().mkpath(QFileInfo(tool).path());
        QFile file(tool);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho tool\n");
        file.close();
        // Only owner bits are set; a later test drops the execute bit so the tool counts as
        // missing.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Places places()
    {
        // The lambda reads shellOutput when called, not when the Places is built.
        return {tool, link, QStringLiteral("/bin/bash"),
                [this](const QString&, const QStringList&, double) { return shellOutput; }, sessionPath};
    }
    // Builds a fresh Places on each call, so changes to sessionPath and shellOutput between runs
    // reach install.
    QString run() { return install(places(), files); }
};

TEST(CommandLineTool, MissingToolCreatesNothing)
{
    TemporaryInstall home;
    EXPECT_EQ(home.run(), "The command line tool is missing from this copy of Orvalis.");
    // The missing tool must be found before any folder is made, so not even home/.local may
    // appear.
    EXPECT_FALSE(QFileInfo::exists(home.dir.filePath("home/.local")));

    // A tool that is there but not executable counts as missing.
    home.writeTool();
    QFile::setPermissions(home.tool, QFile::ReadOwner);
    EXPECT_EQ(home.run(), "The command line tool is missing from this copy of Orvalis.");
    EXPECT_FALSE(QFileInfo::exists(home.dir.filePath("home/.local")));
}

TEST(CommandLineTool, InstallsALinkAndReportsWhetherANewTerminalFindsIt)
{
    TemporaryInstall home;
    home.writeTool();
    const QString folder = home.dir.filePath("home/.local/bin");
    // Three outcomes: the session PATH already has the folder; only a login shell has it; or
    // neither does, and then the hint names ~/.bashrc because the shell is /bin/bash.
    const struct {
        QString session;     // the PATH a new terminal gets
        QString loginOutput; // what a login shell prints
        QString message;
    } cases[] = {
        {"/usr/bin:" + folder, "\n__PATH__/usr/bin", "Installed. Open a new terminal window and run orvalis --help."},
        // Only a login shell sees the folder just made: the session keeps its PATH until the next login.
        {"/usr/bin:/bin", "\n__PATH__/usr/bin:" + folder,
         "Installed at ~/.local/bin/orvalis. New terminal windows find it after you log out and back in; until "
         "then, run . ~/.profile in a terminal first."},
        {"/usr/bin:/bin", "\n__PATH__/usr/bin:/bin",
         "Installed at ~/.local/bin/orvalis, but ~/.local/bin is not on your PATH. "
         "Add export PATH=\"$HOME/.local/bin:$PATH\" to ~/.bashrc."},
    };
    // The same home is reused, so the later runs replace the link left by the earlier ones, and
    // each must still point at the tool.
    for (const auto& c : cases) {
        home.sessionPath = c.session;
        home.shellOutput = c.loginOutput;
        EXPECT_EQ(home.run(), c.message) << c.session.toStdString();
        EXPECT_EQ(QFileInfo(home.link).symLinkTarget(), home.tool);
    }
}

TEST(CommandLineTool, SomethingThatIsNotALinkIsLeftAlone)
{
    // Both a regular file and a folder at the link path must be refused, and left as they were.
    for (bool folder : {false, true}) {
        TemporaryInstall home;
        home.writeTool();
        QDir().mkpath(QFileInfo(home.link).path());
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(home.link + "/inside"));
        } else {
            QFile file(home.link);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
        EXPECT_EQ(home.run(), "~/.local/bin/orvalis already exists and is not a link. Remove it and try again.");
        const QFileInfo after(home.link);
        EXPECT_FALSE(after.isSymLink());
        EXPECT_EQ(after.isDir(), folder);
        // A folder keeps its contents; a file keeps its four bytes of "mine".
        if (folder) EXPECT_TRUE(QFileInfo::exists(home.link + "/inside"));
        else EXPECT_EQ(after.size(), 4);
    }
}

TEST(CommandLineTool, ReplacesAnyExistingLink)
{
    TemporaryInstall home;
    home.writeTool();
    QDir().mkpath(QFileInfo(home.link).path());
    // A dangling link still counts as a link and is replaced.
    ASSERT_TRUE(QFile::link(home.dir.filePath("gone/elsewhere"), home.link));
    EXPECT_EQ(home.run(), "Installed. Open a new terminal window and run orvalis --help.");
    EXPECT_EQ(QFileInfo(home.link).symLinkTarget(), home.tool);
}

TEST(CommandLineTool, FailureToCreateTheFolderIsReported)
{
    TemporaryInstall home;
    home.writeTool();
    QDir().mkpath(home.dir.filePath("home"));
    // A plain file named .local blocks creating home/.local/bin, which install reports with a
    // "Could not install: " prefix.
    QFile blocker(home.dir.filePath("home/.local"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The second run() only happens when the check fails, to show the message.
    EXPECT_TRUE(home.run().startsWith("Could not install: ")) << home.run().toStdString();
}

TEST(CommandLineTool, PathCheckReadsThePrintedPath)
{
    const QString folder = QStringLiteral("/home/u/.local/bin");
    struct Case {
        const char* output;
        bool holds;
    };
    // The last marker counts. A trailing slash, ~/.local/bin or empty PATH entries still match,
    // but a longer name or a subfolder does not, and output without a marker never matches.
    const Case cases[] = {
        {"\n__PATH__/usr/bin:/home/u/.local/bin", true},
        {"\n__PATH__/home/u/.local/bin/:/usr/bin", true},
        {"\n__PATH__/usr/bin:~/.local/bin", true},
        {"\n__PATH__/home/u/.local/bin2:/home/u/.local/bin/sub", false},
        {"/usr/bin:/home/u/.local/bin", false},                               // no marker
        {"__PATH__/home/u/.local/bin\n__PATH__/usr/bin", false},              // the last marker wins
        {"__PATH__/usr/bin\nwelcome\n__PATH__::/home/u/.local/bin::", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(pathOutputHolds(QString::fromUtf8(c.output), folder), c.holds) << c.output;
}

TEST(CommandLineTool, PathCheckRunsTheLoginShell)
{
    // A stand-in shell that prints a decoy marker from its start-up files, then runs the command.
    TemporaryInstall home;
    home.writeTool();
    const QString shell = home.dir.filePath("fakeshell");
    QFile script(shell);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script prints a marker naming /nowhere, refuses any call other than -ilc, then execs sh
    // with the link folder on PATH. Only output from the command install passes can therefore name
    // the folder.
    script.write("#!/bin/sh\nprintf '__PATH__/nowhere\\n'\n[ \"$1\" = -ilc ] || exit 1\nPATH=/usr/bin:$LINK_FOLDER/ exec /bin/sh -c \"$2\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script learns the link folder from this variable, which is removed after the check.
    qputenv("LINK_FOLDER", QFileInfo(home.link).path().toLocal8Bit());
    // The session PATH lacks the folder, so only the login shell finds it, giving the log-out
    // message.
    Places places{home.tool, home.link, shell, &runProgram, QStringLiteral("/usr/bin")};
    EXPECT_TRUE(install(places, home.files).contains("after you log out and back in"));
    qunsetenv("LINK_FOLDER");
}

TEST(CommandLineTool, StartupFileFollowsTheShell)
{
    // The hint goes by the shell's file name; an unlisted shell such as dash gets ~/.profile.
    EXPECT_EQ(startupFileHint("/bin/bash"), "~/.bashrc");
    EXPECT_EQ(startupFileHint("/usr/bin/zsh"), "~/.zshrc");
    EXPECT_EQ(startupFileHint("/usr/bin/fish"), "~/.config/fish/config.fish");
    EXPECT_EQ(startupFileHint("/bin/dash"), "~/.profile");
}

TEST(CommandLineTool, LoginShellFallsBackToSh)
{
    // SHELL is saved and restored so later tests see its original value.
    const QByteArray saved = qgetenv("SHELL");
    qunsetenv("SHELL");
    EXPECT_EQ(loginShell(), "/bin/sh");
    qputenv("SHELL", "zsh");
    // A bare name such as "zsh" falls back to /bin/sh just like an unset variable.
    EXPECT_EQ(loginShell(), "/bin/sh");
    qputenv("SHELL", "/usr/bin/zsh");
    EXPECT_EQ(loginShell(), "/usr/bin/zsh");
    qputenv("SHELL", saved);
}

TEST(CommandLineTool, QuotedPathsSurviveAShellAsOneWord)
{
    struct Case {
        const char* path;
        const char* quoted;
    };
    // Plain paths stay bare. Others are wrapped in single quotes, each embedded quote becomes '\''
    // (close, escaped quote, reopen), and the empty path becomes ''.
    const Case cases[] = {
        {"/opt/orvalis/libexec/orvalis", "/opt/orvalis/libexec/orvalis"},
        {"/a/My Tools/x", "'/a/My Tools/x'"},
        {"/a/it's/x", "'/a/it'\\''s/x'"},
        {"/a/`id`/x", "'/a/`id`/x'"},
        {"/a/b\nc", "'/a/b\nc'"},
        {"/a/b>c|d*", "'/a/b>c|d*'"},
        {"", "''"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(shellQuoted(path), QString::fromUtf8(c.quoted)) << c.path;
        // The shell must give back exactly the path, with nothing run or redirected.
        EXPECT_EQ(runProgram("/bin/sh", {"-c", "printf %s " + shellQuoted(path)}, 5), path) << c.path;
    }
    // The quoted path sits between "--" and "mcp".
    EXPECT_EQ(claudeCommand("/a/My Tools/x"), "claude mcp add orvalis -- '/a/My Tools/x' mcp");
}

TEST(CommandLineTool, McpEntryIsValidJsonForAnyPath)
{
    EXPECT_EQ(mcpEntry("/usr/libexec/orvalis/orvalis"), "{\n"
                                                       "  \"mcpServers\": {\n"
                                                       "    \"orvalis\": {\n"
                                                       "      \"command\": \"/usr/libexec/orvalis/orvalis\",\n"
                                                       "      \"args\": [\"mcp\"]\n"
                                                       "    }\n"
                                                       "  }\n"
                                                       "}");
    // Quotes, newline, backslash, tab and a non-ASCII letter must all be escaped so the entry
    // parses and the command reads back as the exact path.
    for (const QString& path : {QStringLiteral("/a/\"q\"\n\\b\t/x"), QStringLiteral("/ü/x")}) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(mcpEntry(path).toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << mcpEntry(path).toStdString();
        const QJsonObject server = document.object()["mcpServers"].toObject()["orvalis"].toObject();
        EXPECT_EQ(server["command"].toString(), path);
        EXPECT_EQ(server["args"].toArray(), QJsonArray{"mcp"});
    }
}

} // namespace
} // namespace orvalis

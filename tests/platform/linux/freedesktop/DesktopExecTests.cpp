/*
 * Tests three readers of freedesktop entries that must agree. DesktopExec splits an Exec value
 * into arguments and picks its program. ProgramResolver maps a program name to a file under a
 * scratch root, through a PATH list and symbolic links. StartupEntryFormats builds a startup entry
 * from the same entry text. Exec values always pass through DesktopEntryFile first, so string
 * escapes such as \s are undone before the quoting rules run.
 */
#include "platform/linux/freedesktop/DesktopEntryFile.h"
#include "platform/linux/freedesktop/DesktopExec.h"
#include "platform/linux/freedesktop/ProgramResolver.h"
#include "platform/linux/startup/StartupEntryFormats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// The Exec= line as written in the file, read through the entry so string escapes apply first.
DesktopEntryFile entryWithExec(const QByteArray& exec)
{
    // The value is pasted into a one-group entry without escaping, so each case's text is exactly
    // what an entry file would hold.
    return DesktopEntryFile::parse("[Desktop Entry]\nExec=" + exec + "\n");
}

TEST(DesktopExec, SplitsExecLines)
{
    // Field codes are expected to vanish, with %% becoming % and an unknown code such as %x kept.
    // When picking the program, env and its NAME=value words are skipped, whether env is the bare
    // word or a path ending in it. So "env A=1" leaves no program, while environment-tool is a
    // program of its own.
    const struct {
        const char* exec;
        QStringList arguments;
        const char* program;
    } cases[] = {
        {"editor %U", {"editor"}, "editor"},
        {"\"/opt/My App/bin/app\" --minimized", {"/opt/My App/bin/app", "--minimized"}, "/opt/My App/bin/app"},
        // \s is a string escape, resolved before the quoting rules.
        {"\"/opt/with\\sspace/run\" -x", {"/opt/with space/run", "-x"}, "/opt/with space/run"},
        // Inside quotes a backslash takes the next character; \\ in the file is one backslash.
        {"sh -c \"echo \\\\\"hi\\\\\" \\\\$HOME\"", {"sh", "-c", "echo \"hi\" $HOME"}, "sh"},
        {"a\"b c\"d", {"ab cd"}, "ab cd"},
        {"tool \"\" last", {"tool", "", "last"}, "tool"},
        {"tool --name=%c --icon %i 100%% %f %F %u %d %D %n %N %v %m %k", {"tool", "--name=", "--icon", "100%"}, "tool"},
        {"tool %x", {"tool", "%x"}, "tool"},
        {"%k", {}, ""},
        {"   ", {}, ""},
        // env only sets the environment of the program after it.
        {"env A=1 B=2 /usr/bin/runner a", {"env", "A=1", "B=2", "/usr/bin/runner", "a"}, "/usr/bin/runner"},
        {"/usr/bin/env GDK_BACKEND=x11 runner", {"/usr/bin/env", "GDK_BACKEND=x11", "runner"}, "runner"},
        {"env A=1", {"env", "A=1"}, ""},
        {"environment-tool x", {"environment-tool", "x"}, "environment-tool"},
    };
    // Each case checks both the split and the program choice, and streams its Exec text on failure
    // so the failing case is named.
    for (const auto& c : cases) {
        const QString exec = entryWithExec(c.exec).text(QStringLiteral("Exec"));
        EXPECT_EQ(DesktopExec::arguments(exec), c.arguments) << c.exec;
        EXPECT_EQ(DesktopExec::program(exec), QString::fromUtf8(c.program)) << c.exec;
    }
}

TEST(DesktopExec, ServiceUnitQuoting)
{
    const struct {
        const char* line;
        QStringList words;
    } cases[] = {
        {"'/opt/odd dir/run' --flag", {"/opt/odd dir/run", "--flag"}},
        {"/opt/a\\ b \"c \\\" d\" 'e \\ f'", {"/opt/a b", "c \" d", "e \\ f"}},
        {"node server.js", {"node", "server.js"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExec::words(QString::fromUtf8(c.line), DesktopExec::Quoting::serviceUnit), c.words) << c.line;
}

class ProgramResolverTest : public testing::Test {
protected:
    // The folder usr/local/bin/folder makes that name a directory in the first PATH folder, so
    // resolution must pass on to the plain file usr/bin/folder.
    void SetUp() override
    {
        for (const char* file : {"opt/editor/bin/editor", "usr/bin/runner", "usr/local/bin/runner", "opt/with space/run"})
            write(file);
        QDir(root.path()).mkpath(QStringLiteral("usr/local/bin/folder"));
        write("usr/bin/folder");
        link("../../opt/editor/bin/editor", "usr/bin/editor");
        link("/usr/bin/runner", "usr/bin/outside"); // absolute: leaves the root
    }
    void write(const char* relative) const
    {
        const QString path = root.path() + QLatin1Char('/') + QLatin1String(relative);
        // Parent folders are made first, since opening for writing only creates the file itself,
        // which is left empty.
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void link(const char* target, const char* relative) const
    {
        // The link holds its target text as given, so the relative target resolves from usr/bin
        // inside the root while the absolute one points at the host's /usr/bin.
        ASSERT_TRUE(QFile::link(QLatin1String(target), root.path() + QLatin1Char('/') + QLatin1String(relative)));
    }
    // PATH order counts: /usr/local/bin is searched before /usr/bin, which is why runner resolves
    // to /usr/local/bin/runner.
    ProgramResolver resolver() const { return ProgramResolver(root.path(), {"/usr/local/bin", "/usr/bin"}); }

    QTemporaryDir root;
};

TEST_F(ProgramResolverTest, ResolvesThroughPathAndLinks)
{
    const struct {
        const char* program;
        const char* resolved;
    } cases[] = {
        {"editor", "/opt/editor/bin/editor"},
        {"/usr/bin/editor", "/opt/editor/bin/editor"},
        {"runner", "/usr/local/bin/runner"}, // the first folder of PATH that has it
        {"folder", "/usr/bin/folder"},       // a folder of that name is no program
        {"/opt/with space/run", "/opt/with space/run"},
        {"outside", ""},
        {"bin/runner", ""}, // relative to a working folder nobody knows
        {"missing", ""},
        {"", ""},
    };
    // Every failure gives an empty string: a missing name, a link leading out of the root, a
    // relative path with a slash, or empty input.
    for (const auto& c : cases) EXPECT_EQ(resolver().resolve(QString::fromUtf8(c.program)), QString::fromUtf8(c.resolved)) << c.program;
}

TEST_F(ProgramResolverTest, AnEntryNamesOneProgramForEveryReader)
{
    // Entries the app-owner lookup and the autostart list once read as different programs.
    const struct {
        const char* text;
        const char* program;
        QStringList resolved;
    } cases[] = {
        {"[Desktop Entry]\nExec=env A=1 /usr/bin/runner --tray\n", "/usr/bin/runner", {"/usr/bin/runner"}},
        {"[Desktop Entry]\nExec=\"/opt/with\\sspace/run\" %U\n", "/opt/with space/run", {"/opt/with space/run"}},
        {"[Desktop Entry]\nTryExec=editor\nExec=/usr/bin/editor %F\n", "editor", {"/opt/editor/bin/editor"}},
        {"[Desktop Entry]\nTryExec=runner\nExec=editor\n", "runner", {"/usr/local/bin/runner", "/opt/editor/bin/editor"}},
    };
    // program() prefers TryExec over Exec. programs() lists TryExec's file first, then Exec's.
    // When both resolve to the same file it is listed once (third case); when they differ both
    // appear (fourth case).
    for (const auto& c : cases) {
        const DesktopEntryFile entry = DesktopEntryFile::parse(c.text);
        EXPECT_EQ(DesktopExec::program(entry), QString::fromUtf8(c.program)) << c.text;
        EXPECT_EQ(resolver().programs(entry), c.resolved) << c.text;

        // The startup reading of the same text must name the same program that
        // DesktopExec::program gave.
        const std::optional<StartupEntry> startup = StartupEntryFormats::fromDesktopEntry(c.text, "x.desktop");
        ASSERT_TRUE(startup) << c.text;
        EXPECT_EQ(startup->program, QString::fromUtf8(c.program)) << c.text;
    }
}

} // namespace
} // namespace orvalis

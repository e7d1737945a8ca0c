#include "platform/linux/command/LinuxCommandRunner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvalis {
namespace {

double secondsSince(const QElapsedTimer& timer) { return double(timer.elapsed()) / 1000.0; }

// One runner for every test, as the app shares one between its threads.
QString run(const QString& path, const QStringList& arguments, double timeoutSeconds)
{
    static LinuxCommandRunner runner;
    return runner.run(path, arguments, timeoutSeconds);
}

TEST(LinuxCommandRunner, ReturnsStandardOutputOfAnArgumentVector)
{
    // Arguments are passed as they are: no shell splits or expands them.
    EXPECT_EQ(run("/bin/echo", {"hello", "a  b", "$HOME", "*"}, 5), "hello a  b $HOME *\n");
}

TEST(LinuxCommandRunner, DiscardsStandardErrorAndGivesEmptyInput)
{
    EXPECT_EQ(run("/bin/sh", {"-c", "echo noise >&2; cat; echo done"}, 5), "done\n");
}

TEST(LinuxCommandRunner, ReplacesInvalidUtf8)
{
    EXPECT_EQ(run("/usr/bin/printf", {"a\\377b"}, 5), QString::fromUtf8("a\xEF\xBF\xBD" "b"));
}

TEST(LinuxCommandRunner, ProgramsThatCannotStartGiveEmptyTextAtOnce)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath("plain.txt");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho should not run\n");
    file.close();

    QElapsedTimer timer;
    timer.start();
    for (const QString& path : {QString("/nonexistent/program"), QString("echo"), notExecutable, dir.path()})
        EXPECT_EQ(run(path, {"x"}, 5), QString()) << path.toStdString();
    // Well before the first deadline, with room for a loaded machine.
    EXPECT_LT(secondsSince(timer), 4.0);
}

TEST(LinuxCommandRunner, ChildSeesOnlyItsThreeStandardDescriptors)
{
    // A descriptor another thread opened without close-on-exec must not reach the child.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const QString listing = run("/bin/ls", {"/proc/self/fd"}, 5);
    ::close(leaked);

    QSet<QString> names;
    for (const QString& name : listing.split('\n', Qt::SkipEmptyParts)) names.insert(name);
    // ls itself holds one descriptor for the folder it lists.
    EXPECT_TRUE(names.contains("0") && names.contains("1") && names.contains("2")) << listing.toStdString();
    EXPECT_LE(names.size(), 4) << listing.toStdString();
}

TEST(LinuxCommandRunner, ChildThatIgnoresSigtermIsKilledOneSecondLaterWithPartialOutput)
{
    QElapsedTimer timer;
    timer.start();
    // The deadline leaves a loaded machine time to start the shell and echo; the upper bound
    // is far below the sleep, so only the kill can have ended the run.
    const QString output = run("/bin/sh", {"-c", "trap '' TERM; echo partial; sleep 20"}, 2.0);
    const double elapsed = secondsSince(timer);
    EXPECT_EQ(output, "partial\n");
    EXPECT_GE(elapsed, 2.95);
    EXPECT_LT(elapsed, 12.0);
}

TEST(LinuxCommandRunner, OutputHeldOpenOrClosedEarlyStillEndsAtTheDeadline)
{
    struct Case {
        const char* script;
        const char* output;
    };
    const Case cases[] = {
        {"sleep 20 & echo started", "started\n"},       // a descendant keeps the pipe open
        {"echo early; exec >&-; sleep 20", "early\n"},  // output closed, the child runs on
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        // As above: time to echo under load, and an end far before the sleep would give.
        EXPECT_EQ(run("/bin/sh", {"-c", c.script}, 2.0), c.output) << c.script;
        EXPECT_LT(secondsSince(timer), 12.0) << c.script;
    }
}

TEST(LinuxCommandRunner, ConcurrentRunsKeepTheirOwnOutput)
{
    std::vector<QString> outputs(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < outputs.size(); ++i)
        threads.emplace_back([&outputs, i] { outputs[i] = run("/bin/echo", {QString::number(i)}, 5); });
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], QString::number(i) + "\n");
}

TEST(LinuxCommandRunner, LargeOutputIsReadWhole)
{
    const QString output = run("/bin/sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' x"}, 5);
    EXPECT_EQ(output.size(), 300000);
}

} // namespace
} // namespace orvalis

/*
 * Tests the Linux usage reader on two sources: a fixture tree of proc-style files, where every
 * figure is known, and live processes forked here, where only relations between figures can be
 * checked. The ProcStat parser and the keyed field lookup are tested directly on strings. Live
 * tests open a process folder through the reader's proc descriptor, parse its stat text and
 * compare it with what sample returns for the same pid. Forked children are kept in step through
 * pipes, so each sample is taken only once the child has reached the state under test, and every
 * child is killed or reaped before its test ends.
 */
#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "Helper/Shared/Rusage/ProcStat.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace orvalis;

namespace {

// Given to the reader as its root in place of the real proc folder.
const std::string fixtureRoot = std::string(ORVALIS_TEST_FIXTURES_ROOT) + "/usage";

// Converts clock ticks to nanoseconds the way the fixture's expected figures need: with 100 ticks
// a second each tick is 10,000,000 ns, so ticks(200) is 2,000,000,000.
std::uint64_t ticks(std::uint64_t count)
{
    return count * (1'000'000'000ull / static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK)));
}

// A child that names itself and waits to be killed.
class NamedChild {
public:
    // Returns only after the child has set its name, because the parent blocks on the one byte the
    // child writes after prctl; without this wait a test could read stat before the rename. If
    // pipe fails, pid_ stays -1.
    explicit NamedChild(const char* name)
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // PR_SET_NAME sets the comm field that stat shows between parentheses.
            prctl(PR_SET_NAME, name);
            const char byte = 1;
            (void)!write(ready[1], &byte, 1);
            // The child does nothing more until the destructor's SIGKILL.
            for (;;) pause();
        }
        char byte = 0;
        (void)!read(ready[0], &byte, 1);
        // Only the parent's copies are closed here; the child keeps its own until it dies.
        close(ready[0]);
        close(ready[1]);
    }
    ~NamedChild()
    {
        // SIGKILL cannot be caught, and waitpid then reaps the child so no zombie keeps the pid.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace

TEST(LinuxUsageReader, ReadsFixtureProcesses)
{
    const LinuxUsageReader reader(fixtureRoot);
    struct Case {
        std::int32_t pid;
        std::optional<RusageSample> expected;
    };
    // Sample fields run footprint, CPU time, two disk figures, energy and start; pid 100's
    // footprint is its fixture kB figures summed and scaled, (1000 + 24 + 8) * 1024 = 1,056,768
    // bytes, and its CPU time is user plus system ticks, 150 + 50.
    const Case cases[] = {
        // comm "a) b (c": the fields after the last ")" still line up. Disk figures are the sum
        // over its threads (one of three already gone), not the larger process-wide io file.
        {100, RusageSample{(1000 + 24 + 8) * 1024, ticks(150 + 50), 2048, 6144, 0, ticks(12345)}},
        // A kernel thread has no Rss lines.
        {200, RusageSample{0, ticks(10), 0, 0, 0, ticks(40)}},
        {300, std::nullopt}, // io unreadable: denied, left to the helper
        {400, std::nullopt}, // stat cut short
        {500, std::nullopt}, // no such process
        {0, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(reader.sample(c.pid), c.expected);
    }
}

TEST(LinuxUsageReader, MissingRootGivesNoSamples)
{
    // A root that does not exist leaves procFd negative, and every sample is then empty rather
    // than the constructor failing.
    const LinuxUsageReader reader(fixtureRoot + "/absent");
    EXPECT_LT(reader.procFd(), 0);
    EXPECT_EQ(reader.sample(100), std::nullopt);
}

TEST(ProcStat, ParsesCommUpToTheLastParenthesis)
{
    struct Case {
        std::string_view text;
        std::optional<std::string_view> comm;
    };
    const Case cases[] = {
        {"1 (init) S 0 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 7 100 2 0\n", "init"},
        {"9 (a) b (c) R 1 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 7 100 2 0\n", "a) b (c"},
        {"9 () R 1 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 7 100 2 0", ""},
        {"9 (x) R 1 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0", std::nullopt}, // too few fields
        {"9 (x R 1 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 7 100 2 0", std::nullopt},
        {"x (x) R 1 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 7 100 2 0", std::nullopt},
        {"9 (x) R 1 1 1 0 -1 0 0 0 0 0 -5 6 0 0 20 0 1 0 7 100 2 0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto stat = parseProcStat(c.text);
        ASSERT_EQ(stat.has_value(), c.comm.has_value());
        if (!stat) continue;
        EXPECT_EQ(stat->comm, *c.comm);
        EXPECT_EQ(stat->utime, 5u);
        EXPECT_EQ(stat->stime, 6u);
        EXPECT_EQ(stat->startTime, 7u);
        EXPECT_EQ(stat->rss, 2);
    }
}

TEST(ProcStat, ReadsWhatReapedChildrenAdd)
{
    // Fields 10 to 17 hold distinct values, so reading cminflt as 12 and cmajflt as 14 shows
    // neither neighbour was taken by mistake, and cutime and cstime read 15 and 16.
    const auto stat = parseProcStat("1 (sh) S 0 1 1 0 -1 0 11 12 13 14 5 6 15 16 20 0 1 0 7 100 2 0\n");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->cminflt, 12u);
    EXPECT_EQ(stat->cmajflt, 14u);
    EXPECT_EQ(stat->cutime, 15);
    EXPECT_EQ(stat->cstime, 16);
}

TEST(ProcStat, FieldValuesMatchWholeKeys)
{
    // Keys match only whole up to the colon: VmSwapX is skipped when VmSwap is asked for, the
    // prefix Vm matches nothing, spaces before the number are skipped and a value that is not a
    // number gives no result; the unit is not applied, so 12 kB reads as 12.
    const std::string_view status = "VmSwapX:\t5 kB\nVmSwap:\t  12 kB\nRssAnon:\tlots\n";
    EXPECT_EQ(procFieldValue(status, "VmSwap"), 12u);
    EXPECT_EQ(procFieldValue(status, "RssAnon"), std::nullopt);
    EXPECT_EQ(procFieldValue(status, "Vm"), std::nullopt);
    EXPECT_EQ(procFieldValue("read_bytes: 77", "read_bytes"), 77u);
}

TEST(LinuxUsageReader, ReadsALiveChildWithAnAwkwardName)
{
    // A name with parentheses makes the stat line hard to split; a ppid equal to this process
    // shows the fields after comm were found in place.
    NamedChild child("a) b (c");
    ASSERT_GT(child.pid(), 0);
    const LinuxUsageReader reader;
    const ProcDir dir(reader.procFd(), child.pid());
    ASSERT_TRUE(dir.isOpen());
    char buffer[2048];
    const auto text = dir.read("stat", buffer);
    ASSERT_TRUE(text);
    const auto stat = parseProcStat(*text);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->comm, "a) b (c");
    EXPECT_EQ(stat->ppid, getpid());

    const auto sample = reader.sample(child.pid());
    ASSERT_TRUE(sample);
    // start must come from the same starttime field, converted to nanoseconds.
    EXPECT_EQ(sample->start, LinuxUsageReader::ticksToNanoseconds(stat->startTime));
    EXPECT_EQ(sample->energy, 0u);
}

TEST(LinuxUsageReader, OwnProcessHasPlausibleFigures)
{
    // A block of known size, every page written, sets a floor that holds in every build type.
    constexpr std::size_t blockSize = 8 << 20;
    // Filling with 1 writes every page, so all 8 MiB counts as resident; block is read after
    // sampling, which keeps the vector alive until then.
    const std::vector<char> block(blockSize, 1);
    const LinuxUsageReader reader;
    const auto self = reader.sample(getpid());
    ASSERT_TRUE(self);
    EXPECT_GE(self->footprint, blockSize);
    EXPECT_GT(self->start, 0u);
    EXPECT_EQ(block[blockSize / 2], 1);
}

TEST(LinuxUsageReader, ExitedChildGivesNoSample)
{
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    ASSERT_GT(pid, 0);
    // Once reaped, the pid's proc folder is gone, so sampling it gives no result.
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(LinuxUsageReader().sample(pid), std::nullopt);
}

TEST(LinuxUsageReader, OpenDirectoryOutlivesTheProcessWithoutMixingIn)
{
    // The directory opened while the process lived must not read another process later.
    std::optional<ProcDir> dir;
    const LinuxUsageReader reader;
    {
        NamedChild child("short-lived");
        ASSERT_GT(child.pid(), 0);
        dir.emplace(reader.procFd(), child.pid());
        ASSERT_TRUE(dir->isOpen());
    }
    // sampleFrom reads through the handle opened while the child lived, not by pid; after the
    // child was killed and reaped at the end of the block, that handle must yield nothing.
    EXPECT_EQ(LinuxUsageReader::sampleFrom(*dir), std::nullopt);
}

TEST(LinuxUsageReader, ParentIsNotChargedWithTheDiskWritesOfAChildItReaps)
{
    // The test starts a parent; the parent forks a writer, which writes 4 MiB to a file on disk
    // and waits to be released; once released, the parent reaps it.
    constexpr std::size_t written = 4 << 20;
    // The pid in the name keeps parallel runs from sharing a file.
    const std::string path = std::string(ORVALIS_BINARY_DIR) + "/reaped-writer-" + std::to_string(getpid());
    int report[2];
    int release[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        const pid_t writer = fork();
        if (writer == 0) {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            static char block[64 * 1024];
            std::memset(block, 'x', sizeof block);
            // 4 MiB in 64 KiB blocks is 64 writes; fsync pushes them to disk before the writer
            // reports its pid, so its disk-write figure already holds them when sampled.
            for (std::size_t done = 0; fd >= 0 && done < written; done += sizeof block)
                (void)!write(fd, block, sizeof block);
            if (fd >= 0) fsync(fd);
            const pid_t self = getpid();
            (void)!write(report[1], &self, sizeof self);
            char byte = 0;
            (void)!read(release[0], &byte, 1);
            _exit(0);
        }
        // The parent reaps the writer, then sends a zero pid to say so, and waits for its own
        // release.
        waitpid(writer, nullptr, 0);
        const pid_t reaped = 0;
        (void)!write(report[1], &reaped, sizeof reaped);
        char byte = 0;
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }

    const LinuxUsageReader reader;
    pid_t writer = 0;
    ASSERT_EQ(read(report[0], &writer, sizeof writer), ssize_t(sizeof writer));
    // Both samples are taken while the writer still lives and waits on release.
    const auto parentBefore = reader.sample(parent);
    const auto writerSample = reader.sample(writer);
    const char go = 1;
    // Only the writer can take this first byte, because the parent is blocked in waitpid until the
    // writer exits.
    ASSERT_EQ(write(release[1], &go, 1), 1); // the writer ends and is reaped
    pid_t reaped = -1;
    ASSERT_EQ(read(report[0], &reaped, sizeof reaped), ssize_t(sizeof reaped));
    // Taken after the reap and before the parent's own release, so the parent still exists.
    const auto parentAfter = reader.sample(parent);
    ASSERT_EQ(write(release[1], &go, 1), 1);
    waitpid(parent, nullptr, 0);
    unlink(path.c_str());
    for (const int fd : {report[0], report[1], release[0], release[1]}) close(fd);

    ASSERT_TRUE(writerSample && parentBefore && parentAfter);
    EXPECT_GE(writerSample->diskWritten, written);
    // The parent may grow by less than 4 MiB / 16 = 256 KiB, far below the 4 MiB the reaped writer
    // wrote; counterDelta gives 0 if the figure went down.
    EXPECT_LT(counterDelta(parentAfter->diskWritten, parentBefore->diskWritten), written / 16);
}

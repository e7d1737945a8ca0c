/*
 * Checks the descriptor budget of ProcessFileCache, first as a formula and then as a live run of
 * the whole sampler. The live run happens in a forked child, so the lowered RLIMIT_NOFILE of 512
 * and the 250 six-thread workers stay out of the test process. The child runs 50 passes and checks
 * that every worker is listed and that open descriptors stay within the budget. It then compares
 * readings with a bare LinuxUsageReader and exhausts every free descriptor to see that the cache
 * gives its files back. It reports a failure message over a pipe, with an empty message meaning
 * success.
 */
#include "Helper/Shared/Files/DirectoryEntries.h"
#include "Helper/Shared/Rusage/LinuxUsageReader.h"
#include "app/Core/Processes/ProcessSampler.h"
#include "platform/linux/process/LinuxOwnerRules.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "platform/linux/process/ProcessFileCache.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvalis {
namespace {

// The rows match the smallest of an eighth of the limit, what leaves a quarter of the limit free,
// and keptCeiling, never below zero. For limit 1024 with 700 used elsewhere: 1024 − 700 − 256 =
// 68, which is less than 128. With 800 used elsewhere only 224 would remain, under the 256
// quarter, so the budget is 0.
TEST(DescriptorBudget, IsASmallShareOfTheLimitAndNoneWhileTheRestLeavesLittleFree)
{
    struct Case {
        long long limit;
        long long elsewhere;
        int budget;
    };
    const Case cases[] = {
        {512, 20, 64},           // an eighth
        {1024, 100, 128},
        {1024, 700, 68},         // only what leaves a quarter free
        {1024, 800, 0},
        {524288, 300, ProcessFileCache::keptCeiling},
        {INT32_MAX, 0, ProcessFileCache::keptCeiling},
        {7, 0, 0},
        {-1, 0, 0},              // limit unknown
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessFileCache::budgetFor(c.limit, c.elsewhere), c.budget) << c.limit << " " << c.elsewhere;
}

// Returns how many descriptors this process has open, not counting the one used for the listing
// itself.
int openDescriptors()
{
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int count = -1; // the listing's own
    forEachDirectoryEntry(dir, [&](std::string_view) { ++count; });
    ::close(dir);
    return count;
}

// Processes with a few threads each that only wait, and die with the process that made them.
std::vector<pid_t> startWorkers(int count, int threads)
{
    // Each worker writes one byte once its extra threads exist, and the parent reads one byte per
    // started worker. So the workers are fully set up when this returns.
    int ready[2];
    if (::pipe(ready) != 0) return {};
    std::vector<pid_t> workers;
    const pid_t parent = ::getpid();
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(0);
            // Starts at 1 because the worker's own thread counts as one, so threads = 6 creates
            // five more.
            for (int t = 1; t < threads; ++t) {
                pthread_t thread;
                pthread_create(&thread, nullptr, [](void*) -> void* {
                    for (;;) ::pause();
                }, nullptr);
            }
            (void)!::write(ready[1], "r", 1);
            for (;;) ::pause();
        }
        // Failed forks are left out, so callers compare the size with the count they asked for.
        if (pid > 0) workers.push_back(pid);
    }
    char byte = 0;
    for (std::size_t i = 0; i < workers.size(); ++i) (void)!::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return workers;
}

// What a pass must show of a waiting worker: exactly what a bare read gives.
bool sameAsBareRead(const LinuxUsageReader& bare, LinuxProcessSource& source, const std::vector<pid_t>& workers,
                    std::string& failure)
{
    for (const pid_t pid : workers) {
        // A worker with no bare reading also counts as a failure, not only one whose two readings
        // differ.
        const std::optional<RusageSample> expected = bare.sample(pid);
        const std::optional<RusageSample> got = source.read(pid).usage;
        if (!expected || got != expected) {
            failure = "reading of worker " + std::to_string(pid) + " differs from a bare read";
            return false;
        }
    }
    return true;
}

// The sampler's whole life under soft = hard = 512, in a child: "" when it held, else what failed.
std::string runUnderALowLimit()
{
    // Soft and hard limits are both 512, so the sampler cannot raise its own limit.
    const rlimit low{512, 512};
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return "cannot set the limit";
    const std::vector<pid_t> workers = startWorkers(250, 6);
    if (workers.size() != 250) return "cannot start the workers";
    const LinuxUsageReader bare;
    std::vector<RusageSample> expected;
    // Taken before the sampler exists, to compare against later when descriptors run short.
    for (const pid_t pid : workers) expected.push_back(bare.sample(pid).value_or(RusageSample{}));

    // Measured before the source is created, so the differences below count only descriptors the
    // sampling code keeps.
    const int before = openDescriptors();
    LinuxProcessSource source;
    LinuxOwnerRules rules(source);
    ProcessSampler sampler(source, rules, Clock::system());
    // Uses the same formula with what was already open; for example, 20 open at the start gives
    // 64.
    const int budget = ProcessFileCache::budgetFor(512, before);
    // The /proc folder and the sockets' netlink and counters files, besides the kept ones.
    const int ownFiles = 3;
    std::string failure;
    // True when every worker's pid appears in some app's process list.
    const auto allListed = [&](const QList<AppUsage>& apps) {
        QSet<qint32> seen;
        for (const AppUsage& app : apps)
            for (const ProcessUsage& process : app.processes) seen.insert(process.pid);
        for (const pid_t pid : workers)
            if (!seen.contains(pid)) return false;
        return true;
    };
    for (int pass = 1; pass <= 50; ++pass) {
        if (!allListed(sampler.sample({}))) return "a worker is missing from pass " + std::to_string(pass);
        const int held = openDescriptors() - before;
        if (held > budget + ownFiles)
            return std::to_string(held) + " descriptors held after pass " + std::to_string(pass) + ", budget "
                   + std::to_string(budget);
        // Runs on passes 1 and 26, when pass % 25 == 1, to keep the whole run short.
        if (pass % 25 == 1 && !sameAsBareRead(bare, source, workers, failure)) return failure;
    }
    // Requires at least half the budget still held, which shows that files are kept between passes
    // and not reopened each time.
    if (openDescriptors() - before < budget / 2) return "the cache kept almost nothing";

    // The rest of the program takes every descriptor left: the next pass gives the kept ones back
    // and still reads every worker right.
    std::vector<int> ballast;
    // Opens /dev/null until open fails; EMFILE below confirms the stop came from the per-process
    // limit.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) ballast.push_back(fd);
    if (errno != EMFILE) return "the ballast did not reach the limit";
    if (!allListed(sampler.sample({}))) return "a worker is missing from the pass that ran short";
    for (std::size_t i = 0; i < workers.size(); ++i)
        if (source.read(workers[i]).usage != expected[i]) return "a reading changed when short of descriptors";

    // A settings write now finds the descriptors it needs.
    const QString path = QDir::tempPath() + QStringLiteral("/descriptor-budget-%1.conf").arg(::getpid());
    {
        // The ballast is still open here, so this write succeeds only with descriptors the short
        // pass released.
        Settings settings(path);
        settings.setString(QStringLiteral("written"), QStringLiteral("yes"));
        settings.sync();
    }
    // Reads the value back through a new Settings on the same file.
    const bool saved = Settings(path).stringValue(QStringLiteral("written")) == QStringLiteral("yes");
    QFile::remove(path);
    if (!saved) return "the settings write failed";
    for (const int fd : ballast) ::close(fd);
    return "";
}

TEST(DescriptorBudget, TheSamplerStaysWithinItsBudgetUnderALowLimitAndGivesWayWhenShort)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // Forked so the lowered limit, the workers and the ballast all end with the child; the
    // workers' death signal ties them to it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        const std::string failure = runUnderALowLimit();
        (void)!::write(report[1], failure.data(), failure.size());
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(report[1]);
    std::string failure;
    char buffer[256];
    // Reads until end of file, which comes once the child's write end closes at exit.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, std::size_t(got));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(failure, "");
    // The exit status catches a child that crashed before it could report anything.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace orvalis

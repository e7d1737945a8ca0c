#include "Helper/Shared/Rusage/ProcStat.h"
#include "app/Core/Processes/ProcessSampler.h"
#include "app/Core/Values/CpuCores.h"
#include "platform/linux/process/LinuxOwnerRules.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvalis {
namespace {

constexpr std::size_t chunk = 256 * 1024;

// Writes `bytes` into fresh page-cache pages of `path` (each write dirties pages anew, which is
// what the io counters count), then drops them again so the disk never fills.
void writeFresh(const std::string& path, std::size_t bytes)
{
    static const std::string block(chunk, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (std::size_t done = 0; fd >= 0 && done < bytes; done += chunk) (void)!::write(fd, block.data(), chunk);
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
}

void pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A child running `body` until the test ends; it dies with the test.
pid_t startChild(const std::function<void()>& body)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(0);
        body();
        ::_exit(0);
    }
    return pid;
}

void stopChild(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::uint64_t firstNumberIn(const std::string& path, const std::string& key = {})
{
    std::ifstream file(path);
    std::string word;
    if (key.empty()) {
        std::uint64_t value = 0;
        file >> value;
        return value;
    }
    while (file >> word)
        if (word == key) {
            std::uint64_t value = 0;
            file >> value;
            return value;
        }
    return 0;
}

// Run time in nanoseconds (a single thread's process: the whole of it).
std::uint64_t runNanoseconds(pid_t pid)
{
    return firstNumberIn("/proc/" + std::to_string(pid) + "/schedstat");
}

// Every byte the process and the children it reaped wrote.
std::uint64_t processWideWritten(pid_t pid)
{
    return firstNumberIn("/proc/" + std::to_string(pid) + "/io", "write_bytes:");
}

double monotonicNow()
{
    return Clock::system().monotonic();
}

// The machine's reader, made slow on purpose and irregular: before each process it sleeps, long
// in every other pass, as a loaded machine would make it. Only the watched processes are listed.
// Right after reading a process it takes that process's true counter, with the time.
class SlowSource final : public ProcessSource {
public:
    struct Truth {
        double at = 0;
        std::uint64_t value = 0;
    };

    SlowSource(std::vector<pid_t> watched, std::function<std::uint64_t(pid_t)> truth, int shortMs, int longMs)
        : watched_(std::move(watched)), truth_(std::move(truth)), shortMs_(shortMs), longMs_(longMs)
    {
        std::sort(watched_.begin(), watched_.end());
    }

    int pauseMs(int pass) const { return pass % 2 == 0 ? shortMs_ : longMs_; }

    QList<qint32> allPIDs() override
    {
        ++pass_;
        const QList<qint32> all = inner_.allPIDs();
        QList<qint32> listed;
        for (const pid_t pid : watched_)
            if (all.contains(pid)) listed.append(pid);
        return listed;
    }
    ProcessReading read(qint32 pid) override
    {
        ++reads;
        pause(pauseMs(pass_));
        ProcessReading reading = inner_.read(pid);
        if (truth_) truths[pid].push_back(Truth{monotonicNow(), truth_(pid)});
        return reading;
    }
    QString path(qint32 pid) override { return inner_.path(pid); }
    QString name(qint32 pid) override { return inner_.name(pid); }
    std::optional<QString> workingDirectory(qint32 pid) override { return inner_.workingDirectory(pid); }
    std::optional<qint32> responsiblePID(qint32 pid) override { return inner_.responsiblePID(pid); }
    std::optional<quint64> startTime(qint32 pid) override { return inner_.startTime(pid); }
    std::optional<double> startSecondsSince1970(qint32 pid) override { return inner_.startSecondsSince1970(pid); }
    QHash<qint32, NetworkBytes> networkCounters(bool) override { return {}; }
    QHash<qint32, QList<int>> listeningPorts() override { return {}; }
    QList<RunningApplication> runningApplications() override { return {}; }
    std::optional<BundleInfo> bundleInfo(const QString&) override { return std::nullopt; }

    LinuxProcessSource& inner() { return inner_; }

    std::map<pid_t, std::vector<Truth>> truths;
    std::atomic<int> reads{0};

private:
    LinuxProcessSource inner_;
    std::vector<pid_t> watched_;
    std::function<std::uint64_t(pid_t)> truth_;
    int shortMs_;
    int longMs_;
    int pass_ = 0;
};

const ProcessUsage* find(const QList<AppUsage>& apps, qint32 pid)
{
    for (const AppUsage& app : apps)
        for (const ProcessUsage& process : app.processes)
            if (process.pid == pid) return &process;
    return nullptr;
}

// Passes of the slow source; for each watched process, what its rates add up to (rate × the
// time between its own readings) beside its true counter's change over the same readings.
struct Totals {
    double shown = 0;
    double truth = 0;
};
std::map<pid_t, Totals> runPasses(SlowSource& source, int passes, double (*figure)(const ProcessUsage&),
                                  double unitsPerCount)
{
    LinuxOwnerRules rules(source.inner());
    ProcessSampler sampler(source, rules, Clock::system());
    std::map<pid_t, Totals> totals;
    for (int pass = 0; pass < passes; ++pass) {
        const QList<AppUsage> apps = sampler.sample({});
        if (pass == 0) continue; // no rates yet
        for (auto& [pid, truths] : source.truths) {
            const ProcessUsage* process = find(apps, pid);
            if (!process || truths.size() < 2) continue;
            const SlowSource::Truth& now = truths[truths.size() - 1];
            const SlowSource::Truth& before = truths[truths.size() - 2];
            totals[pid].shown += figure(*process) * (now.at - before.at);
            totals[pid].truth += double(now.value - before.value) * unitsPerCount;
        }
    }
    return totals;
}

TEST(TrueRates, ProcessorRateOfASpinnerMatchesItsRunTimeUnderSlowIrregularPasses)
{
    setCpuCoresForTesting(0);
    const pid_t spinner = startChild([] {
        std::atomic<std::uint64_t> spins{0};
        for (;;) spins.fetch_add(1, std::memory_order_relaxed);
    });
    SlowSource source({spinner}, runNanoseconds, 50, 400);
    // Percent of one core over seconds is run time in hundredths of a second.
    const auto totals = runPasses(source, 12, [](const ProcessUsage& p) { return p.cpu; }, 100.0 / 1e9);
    stopChild(spinner);
    const Totals spun = totals.count(spinner) ? totals.at(spinner) : Totals{};
    // Enough run time that the clock ticks of stat's figures weigh little, even on a loaded machine.
    ASSERT_GT(spun.truth, 40.0);
    EXPECT_NEAR(spun.shown / spun.truth, 1.0, 0.05) << spun.shown << " against " << spun.truth;
}

TEST(TrueRates, DiskRatesOfWritersMatchTheirOwnBytesAndAReapingParentIsNotCharged)
{
    const std::string folder = std::string(ORVALIS_BINARY_DIR) + "/true-rates-" + std::to_string(::getpid());
    // Writes 1 MiB about every 10 ms from one thread.
    const pid_t writer = startChild([&] {
        for (;;) {
            writeFresh(folder + "-writer", 1 << 20);
            pause(10);
        }
    });
    // Each thread writes 4 MiB and ends; the next one takes over.
    const pid_t churner = startChild([&] {
        static std::string path = folder + "-churner";
        for (;;) {
            pthread_t thread;
            pthread_create(&thread, nullptr, [](void*) -> void* {
                writeFresh(path, 4 << 20);
                return nullptr;
            }, nullptr);
            pthread_join(thread, nullptr);
            pause(20);
        }
    });
    // Writes nothing itself: each child writes 4 MiB and is reaped.
    const pid_t reaper = startChild([&] {
        for (;;) {
            const pid_t child = ::fork();
            if (child == 0) {
                writeFresh(folder + "-child", 4 << 20);
                ::_exit(0);
            }
            ::waitpid(child, nullptr, 0);
            pause(20);
        }
    });
    SlowSource source({writer, churner, reaper}, processWideWritten, 30, 250);
    const auto totals = runPasses(source, 9, [](const ProcessUsage& p) { return p.diskWrite; }, 1.0);
    for (const pid_t pid : {writer, churner, reaper}) stopChild(pid);

    struct Case {
        const char* name;
        pid_t pid;
        double tolerance;
    };
    for (const Case& c : {Case{"writer", writer, 0.05}, Case{"thread-churning writer", churner, 0.10}}) {
        const Totals wrote = totals.count(c.pid) ? totals.at(c.pid) : Totals{};
        ASSERT_GT(wrote.truth, 8.0 * (1 << 20)) << c.name;
        EXPECT_NEAR(wrote.shown / wrote.truth, 1.0, c.tolerance) << c.name << ": " << wrote.shown << " against "
                                                                 << wrote.truth;
    }
    // Its process-wide counter holds what its children wrote; none of it is its own.
    const Totals reaped = totals.count(reaper) ? totals.at(reaper) : Totals{};
    ASSERT_GT(reaped.truth, 8.0 * (1 << 20));
    EXPECT_LT(reaped.shown, 0.02 * reaped.truth) << reaped.shown;
}

TEST(TrueRates, AStopEndsASlowPassWithinASecond)
{
    // Every process of the machine, each read a quarter of a second apart: a pass of a minute.
    std::vector<pid_t> everyone;
    LinuxProcessSource listing;
    for (const qint32 pid : listing.allPIDs()) everyone.push_back(pid);
    SlowSource source(everyone, nullptr, 250, 250);
    LinuxOwnerRules rules(source.inner());
    ProcessSampler sampler(source, rules, Clock::system());
    std::atomic<bool> done{false};
    QList<AppUsage> apps{AppUsage{}};
    std::thread pass([&] {
        apps = sampler.sample({});
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (source.reads.load() < 2 && std::chrono::steady_clock::now() < deadline) pause(5);
    ASSERT_GE(source.reads.load(), 2);
    QElapsedTimer stopping;
    stopping.start();
    sampler.requestStop();
    while (!done && stopping.elapsed() < 5000) pause(5);
    const qint64 took = stopping.elapsed();
    pass.join();
    EXPECT_LT(took, 1000);
    EXPECT_TRUE(apps.isEmpty());
    // Later passes read nothing.
    const int reads = source.reads.load();
    EXPECT_TRUE(sampler.sample({}).isEmpty());
    EXPECT_EQ(source.reads.load(), reads);
}

} // namespace
} // namespace orvalis

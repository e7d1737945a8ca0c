// One full process pass over the real /proc against a bare reader of stat, statm and io, at
// about 500 and about 3 000 processes. Children pad the machine to each count, desktop-like by
// default (--padding=idle for children that never run); exactly those are killed and reaped.
// The comparison runs in rounds (--rounds=N, default 3), the two readers in turn at each count,
// and the figure that matters is the ratio of their processor times. Then, at each count, what
// a churn of 50 short processes a second adds to a pass taken every second, in milliseconds and
// beside what it adds to the bare reader (a process seen for the first time costs every reader
// its files' first opens), the descriptors the process reader keeps open under its budget and
// the unreclaimable kernel memory (SUnreclaim) before, while and after they are held.
#include "Helper/Shared/Files/DirectoryEntries.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "app/Core/Processes/ProcessSampler.h"
#include "platform/linux/process/LinuxOwnerRules.h"
#include "platform/linux/process/LinuxProcessSource.h"
#include "platform/runtime/Clock.h"

#include "bench/RatioReporter.h"
#include "bench/Sleepers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <csignal>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace orvalis;

std::vector<int32_t> listPids(int procFd)
{
    std::vector<int32_t> pids;
    forEachDirectoryEntry(procFd, [&](std::string_view name) {
        if (const auto pid = pidFromName(name)) pids.push_back(*pid);
    });
    return pids;
}

bench::Sleepers padding;
bench::Sleepers::Kind paddingKind = bench::Sleepers::Kind::desktop;
int paddedTo = 0;

// Brings the machine to about `target` processes with idle children of this program.
void padTo(int target)
{
    if (paddedTo == target) return;
    padding.stop();
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int existing = int(listPids(procFd).size());
    close(procFd);
    padding.add(std::max(0, target - existing), paddingKind);
    paddedTo = target;
}

// Descriptors open in this program.
int openDescriptors()
{
    const int dir = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int count = -1; // the listing's own
    forEachDirectoryEntry(dir, [&](std::string_view) { ++count; });
    close(dir);
    return count;
}

// The machine's unreclaimable slab memory in KiB, from /proc/meminfo.
long unreclaimableKiB()
{
    const auto text = SmallFile::readKernelFile("/proc/meminfo", 16384);
    if (!text) return -1;
    const auto at = text->find("SUnreclaim:");
    return at == std::string::npos ? -1 : std::atol(text->c_str() + at + 11);
}

// What the process reader holds at `count` processes after a few passes: its kept descriptors
// and the kernel memory they pin (machine-wide, so noisy on a shared machine).
std::string heldAt(int count)
{
    padTo(count);
    const long before = unreclaimableKiB();
    const int descriptorsBefore = openDescriptors();
    long held = 0;
    int kept = 0;
    {
        LinuxProcessSource source("/", nullptr);
        LinuxOwnerRules rules(source);
        ProcessSampler sampler(source, rules, Clock::system());
        for (int pass = 0; pass < 4; ++pass) sampler.sample({});
        kept = openDescriptors() - descriptorsBefore;
        held = unreclaimableKiB();
    }
    const long after = unreclaimableKiB();
    char line[200];
    std::snprintf(line, sizeof line,
                  "~%d processes: %d descriptors held; SUnreclaim %ld KiB before, %ld KiB while held (%+ld), %ld KiB "
                  "once closed (%+ld)",
                  count, kept, before, held, held - before, after, after - held);
    return line;
}

int readOne(int dirFd, const char* name, char* buffer, size_t size)
{
    const auto text = SmallFile::readKernelFileAt(dirFd, name, std::span(buffer, size));
    return text ? int(text->size()) : 0;
}

// One pass of the bare reader: stat, statm and io of every listed process.
size_t bareReadAll(int procFd)
{
    char buffer[4096];
    long bytes = 0;
    const std::vector<int32_t> pids = listPids(procFd);
    for (const int32_t pid : pids) {
        char path[32];
        for (const char* file : {"stat", "statm", "io"}) {
            std::snprintf(path, sizeof path, "%d/%s", pid, file);
            bytes += readOne(procFd, path, buffer, sizeof buffer);
        }
    }
    benchmark::DoNotOptimize(bytes);
    return pids.size();
}

void BM_BareStatStatmIo(benchmark::State& state)
{
    padTo(int(state.range(0)));
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state) state.counters["processes"] = double(bareReadAll(procFd));
    close(procFd);
}

void BM_FullProcessPass(benchmark::State& state)
{
    padTo(int(state.range(0)));
    auto entries = std::make_shared<DesktopEntries>(DesktopEntries::forCurrentUser());
    LinuxProcessSource source("/", entries);
    LinuxOwnerRules rules(source);
    ProcessSampler sampler(source, rules, Clock::system());
    // The first pass reads paths and owners once, the second the sleeping gate's counts; later
    // passes are the steady state.
    sampler.sample({});
    sampler.sample({});
    for (auto _ : state) {
        const QList<AppUsage> apps = sampler.sample({});
        benchmark::DoNotOptimize(apps.size());
        state.counters["processes"] = double(sampler.identities().size());
    }
}

// A child that starts 50 processes a second, each living a second, until it is killed.
class Churn {
public:
    Churn()
    {
        pid_ = fork();
        if (pid_ != 0) return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        signal(SIGCHLD, SIG_IGN); // the short ones are reaped by the kernel
        for (;;) {
            if (fork() == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                const timespec life{1, 0};
                nanosleep(&life, nullptr);
                _exit(0);
            }
            const timespec gap{0, 20'000'000};
            nanosleep(&gap, nullptr);
        }
    }
    ~Churn()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Churn(const Churn&) = delete;
    Churn& operator=(const Churn&) = delete;

private:
    pid_t pid_ = -1;
};

// Passes a second apart (the pause is not timed), with or without churn (range 1).
void BM_PassEverySecond(benchmark::State& state)
{
    padTo(int(state.range(0)));
    std::optional<Churn> churn;
    if (state.range(1) != 0) churn.emplace();
    LinuxProcessSource source("/", std::make_shared<DesktopEntries>(DesktopEntries::forCurrentUser()));
    LinuxOwnerRules rules(source);
    ProcessSampler sampler(source, rules, Clock::system());
    sampler.sample({});
    sampler.sample({});
    for (auto _ : state) {
        state.PauseTiming();
        const timespec second{1, 0};
        nanosleep(&second, nullptr);
        state.ResumeTiming();
        benchmark::DoNotOptimize(sampler.sample({}).size());
    }
}

// The bare reader the same way: what churn adds to a reader that reads every process in full.
void BM_BareEverySecond(benchmark::State& state)
{
    padTo(int(state.range(0)));
    std::optional<Churn> churn;
    if (state.range(1) != 0) churn.emplace();
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bareReadAll(procFd);
    for (auto _ : state) {
        state.PauseTiming();
        const timespec second{1, 0};
        nanosleep(&second, nullptr);
        state.ResumeTiming();
        bareReadAll(procFd);
    }
    close(procFd);
}

constexpr int processCounts[] = {500, 3000};

// In turns at each count: the two readers see the same machine within seconds of each other.
void registerBenchmarks()
{
    for (const int count : processCounts) {
        benchmark::RegisterBenchmark("BM_BareStatStatmIo", BM_BareStatStatmIo)->Arg(count)->Unit(benchmark::kMillisecond)->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_FullProcessPass", BM_FullProcessPass)->Arg(count)->Unit(benchmark::kMillisecond)->MinTime(1.0);
        for (const int churn : {0, 1}) {
            benchmark::RegisterBenchmark("BM_PassEverySecond", BM_PassEverySecond)->Args({count, churn})->Unit(benchmark::kMillisecond)->Iterations(12);
            benchmark::RegisterBenchmark("BM_BareEverySecond", BM_BareEverySecond)->Args({count, churn})->Unit(benchmark::kMillisecond)->Iterations(12);
        }
    }
}

std::string nameAt(const char* benchmark, int count)
{
    return std::string(benchmark) + "/" + std::to_string(count) + "/min_time:1.000";
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strcmp(argv[i], "--padding=idle") == 0) paddingKind = bench::Sleepers::Kind::idle;
        else args.push_back(argv[i]);
    }
    int count = int(args.size());
    QCoreApplication app(count, args.data());
    benchmark::Initialize(&count, args.data());
    registerBenchmarks();

    std::map<int, std::vector<double>> ratios, churnRatios, churnedToBare;
    std::vector<std::string> lines;
    for (int round = 1; round <= rounds; ++round) {
        bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (const int processes : processCounts) {
            const double baseline = reporter.cpuTimes[nameAt("BM_BareStatStatmIo", processes)];
            const double pass = reporter.cpuTimes[nameAt("BM_FullProcessPass", processes)];
            if (baseline <= 0 || pass <= 0) continue;
            ratios[processes].push_back(pass / baseline);
            char line[400];
            std::snprintf(line, sizeof line, "round %d, ~%d processes, processor time per pass: full pass %.3f ms, bare stat/statm/io reader %.3f ms, ratio %.2f",
                          round, processes, pass, baseline, pass / baseline);
            lines.emplace_back(line);
            const std::string every = "BM_PassEverySecond/" + std::to_string(processes) + "/";
            const double calm = reporter.cpuTimes[every + "0/iterations:12"];
            const double churned = reporter.cpuTimes[every + "1/iterations:12"];
            const std::string bare = "BM_BareEverySecond/" + std::to_string(processes) + "/";
            const double bareCalm = reporter.cpuTimes[bare + "0/iterations:12"];
            const double bareChurned = reporter.cpuTimes[bare + "1/iterations:12"];
            if (calm <= 0 || churned <= 0 || bareCalm <= 0 || bareChurned <= 0) continue;
            churnRatios[processes].push_back(churned / calm);
            churnedToBare[processes].push_back(churned / bareChurned);
            std::snprintf(line, sizeof line,
                          "round %d, ~%d processes, a pass a second: %.3f ms, with a churn of 50 a second %.3f ms (%+.3f ms, %+.0f %%); "
                          "bare reader %.3f ms, with the churn %.3f ms (%+.3f ms); churned pass / churned bare reader %.2f",
                          round, processes, calm, churned, churned - calm, (churned / calm - 1) * 100, bareCalm, bareChurned,
                          bareChurned - bareCalm, churned / bareChurned);
            lines.emplace_back(line);
        }
    }
    benchmark::Shutdown();
    for (const int processes : processCounts) lines.push_back(heldAt(processes));
    padding.stop();

    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    for (auto& [processes, values] : ratios) {
        std::sort(values.begin(), values.end());
        std::printf("~%d processes: ratio median %.2f, spread %.2f-%.2f over %zu rounds (budget 1.00)\n", processes,
                    values[values.size() / 2], values.front(), values.back(), values.size());
    }
    for (auto& [processes, values] : churnRatios) {
        std::sort(values.begin(), values.end());
        std::vector<double>& toBare = churnedToBare[processes];
        std::sort(toBare.begin(), toBare.end());
        std::printf("~%d processes: churn adds median %+.0f %% to a pass; the churned pass is median %.2f of the churned "
                    "bare reader\n",
                    processes, (values[values.size() / 2] - 1) * 100, toBare[toBare.size() / 2]);
    }
    return 0;
}

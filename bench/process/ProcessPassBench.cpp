// One full process pass over the real /proc against a bare reader of stat, statm and io.
// Extra `sleep` children bring the machine to about 500 processes; exactly those are killed at
// the end. The figure that matters is the ratio of the two, printed last.
#include "Helper/Shared/Files/SmallFile.h"
#include "app/Core/Processes/ProcessSampler.h"
#include "platform/Clock.h"
#include "Helper/Shared/Files/DirectoryEntries.h"
#include "platform/linux/process/LinuxOwnerRules.h"
#include "platform/linux/process/LinuxProcessSource.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace orvalis;

constexpr int targetProcesses = 500;

std::vector<int32_t> listPids(int procFd)
{
    std::vector<int32_t> pids;
    forEachDirectoryEntry(procFd, [&](std::string_view name) {
        if (const auto pid = pidFromName(name)) pids.push_back(*pid);
    });
    return pids;
}

std::vector<pid_t> startSleepers(int count)
{
    std::vector<pid_t> children;
    char program[] = "/bin/sleep";
    char seconds[] = "600";
    char* argv[] = {program, seconds, nullptr};
    for (int i = 0; i < count; ++i) {
        pid_t pid = -1;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) children.push_back(pid);
    }
    return children;
}

void stopSleepers(const std::vector<pid_t>& children)
{
    for (const pid_t pid : children) kill(pid, SIGKILL);
    for (const pid_t pid : children) waitpid(pid, nullptr, 0);
}

int readOne(int dirFd, const char* name, char* buffer, size_t size)
{
    const auto text = SmallFile::readKernelFileAt(dirFd, name, std::span(buffer, size));
    return text ? int(text->size()) : 0;
}

void BM_BareStatStatmIo(benchmark::State& state)
{
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char buffer[4096];
    for (auto _ : state) {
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
        state.counters["processes"] = double(pids.size());
    }
    close(procFd);
}

void BM_FullProcessPass(benchmark::State& state)
{
    auto entries = std::make_shared<DesktopEntries>(DesktopEntries::forCurrentUser());
    LinuxProcessSource source("/", entries);
    LinuxOwnerRules rules(source);
    ProcessSampler sampler(source, rules, Clock::system());
    sampler.sample({}); // the first pass reads paths and owners once; later passes are the steady state
    for (auto _ : state) {
        const QList<AppUsage> apps = sampler.sample({});
        benchmark::DoNotOptimize(apps.size());
        state.counters["processes"] = double(sampler.identities().size());
    }
}

BENCHMARK(BM_BareStatStatmIo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FullProcessPass)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int existing = int(listPids(procFd).size());
    close(procFd);
    const std::vector<pid_t> sleepers = startSleepers(std::max(0, targetProcesses - existing));

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    stopSleepers(sleepers);

    const double baseline = reporter.times["BM_BareStatStatmIo/min_time:1.000"];
    const double pass = reporter.times["BM_FullProcessPass/min_time:1.000"];
    if (baseline > 0 && pass > 0)
        std::printf("full pass %.3f ms, bare stat/statm/io reader %.3f ms, ratio %.2f (budget 1.30)\n", pass,
                    baseline, pass / baseline);
    return 0;
}

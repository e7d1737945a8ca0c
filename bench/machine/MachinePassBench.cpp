// One machine pass on this machine, against a baseline that only reads the per-pass files.
#include "app/App/Wiring/MachineParts.h"
#include "app/Core/Machine/SystemSampler.h"
#include "platform/linux/kernelfiles/SysFiles.h"

#include <benchmark/benchmark.h>

namespace orvalis {
namespace {

// The least a pass could do: read each file it parses once, without parsing anything.
void BM_BareMachineFiles(benchmark::State& state)
{
    const QString files[] = {"/proc/stat", "/proc/loadavg", "/proc/meminfo", "/proc/pressure/memory",
                             "/proc/diskstats", "/proc/net/dev"};
    for (auto _ : state) {
        for (const QString& file : files) benchmark::DoNotOptimize(SysFiles::read(file));
    }
}
BENCHMARK(BM_BareMachineFiles);

// A steady pass: the volume list comes from its 30-second cache, as on most passes.
void BM_MachinePass(benchmark::State& state)
{
    SystemSampler sampler(machineSources(), Clock::system(), machineNames());
    SystemSnapshot snapshot = SystemSnapshot::empty();
    sampler.sampleInto(snapshot);
    for (auto _ : state) {
        sampler.sampleInto(snapshot);
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_MachinePass);

// The pass that also enumerates the mounted volumes (once every 30 s).
void BM_VolumeEnumeration(benchmark::State& state)
{
    SystemSampler sampler(machineSources(), Clock::system(), machineNames());
    for (auto _ : state) benchmark::DoNotOptimize(sampler.volumes());
}
BENCHMARK(BM_VolumeEnumeration);

} // namespace
} // namespace orvalis

BENCHMARK_MAIN();

// Pads the machine with idle processes for the CPU comparisons until its input closes or it is
// told to stop, then kills and reaps them.
//
//   bench_sleepers <count>
#include "bench/Sleepers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    const int count = argc == 2 ? std::atoi(argv[1]) : -1;
    if (count < 0) {
        std::fputs("usage: bench_sleepers <count>\n", stderr);
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, signal);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    orvalis::bench::Sleepers sleepers(count);
    std::printf("%zu\n", sleepers.size());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}

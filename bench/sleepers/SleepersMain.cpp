// Pads the machine with child processes for the CPU comparisons until it is told to stop, then
// kills and reaps them. "desktop" makes them behave like a desktop session's processes (see
// Sleepers), "idle" (the default) makes them never run.
//
//   bench_sleepers <count> [idle|desktop]
#include "bench/Sleepers.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    using orvalis::bench::Sleepers;
    const int count = argc == 2 || argc == 3 ? std::atoi(argv[1]) : -1;
    const bool desktop = argc == 3 && std::strcmp(argv[2], "desktop") == 0;
    if (count < 0 || (argc == 3 && !desktop && std::strcmp(argv[2], "idle") != 0)) {
        std::fputs("usage: bench_sleepers <count> [idle|desktop]\n", stderr);
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stopSignals, signal);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    Sleepers sleepers(count, desktop ? Sleepers::Kind::desktop : Sleepers::Kind::idle);
    std::printf("%zu\n", sleepers.size());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}

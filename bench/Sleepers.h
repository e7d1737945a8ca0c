#pragma once

#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvalis::bench {

// Child processes that pad the machine to a process count. Each child dies with its parent;
// the destructor kills and reaps exactly these children.
//
// Idle padding never runs. Desktop-like padding looks like a real session instead: half of the
// children never run, a quarter wake every 0.5-3 s, and a quarter have four threads that each
// wake every 0.5-3 s. A reader that skips what did not run is flattered by idle padding only.
class Sleepers {
public:
    enum class Kind { idle, desktop };

    Sleepers() = default;
    explicit Sleepers(int count, Kind kind = Kind::idle) { add(count, kind); }
    ~Sleepers() { stop(); }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

    void add(int count, Kind kind = Kind::idle)
    {
        const pid_t parent = ::getpid();
        children_.reserve(children_.size() + std::size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) {
            const int role = kind == Kind::idle ? 0 : int(children_.size() % 4);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) ::_exit(0);
                // Holding no stream of the parent: a reader waiting for its end is not kept waiting.
                for (const int fd : {0, 1, 2}) ::close(fd);
                runChild(role);
            }
            if (pid > 0) children_.push_back(pid);
        }
    }

    void stop()
    {
        for (const pid_t pid : children_) ::kill(pid, SIGKILL);
        for (const pid_t pid : children_) ::waitpid(pid, nullptr, 0);
        children_.clear();
    }

    std::size_t size() const { return children_.size(); }

private:
    // Roles 0 and 1 never run, 2 wakes now and then, 3 does so on four threads.
    [[noreturn]] static void runChild(int role)
    {
        if (role < 2)
            for (;;) ::pause();
        if (role == 3) {
            pthread_attr_t attributes;
            ::pthread_attr_init(&attributes);
            ::pthread_attr_setstacksize(&attributes, 64 * 1024);
            for (int thread = 0; thread < 3; ++thread) {
                pthread_t id;
                ::pthread_create(&id, &attributes, [](void*) -> void* { wake(); }, nullptr);
            }
        }
        wake();
    }

    // Sleeps 0.5-3 s, picked anew each time, and wakes, for ever.
    [[noreturn]] static void wake()
    {
        unsigned seed = unsigned(::getpid()) * 2654435761u ^ unsigned(::pthread_self());
        for (;;) {
            seed = seed * 1103515245u + 12345u;
            const long milliseconds = 500 + long((seed >> 8) % 2501);
            const timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }

    std::vector<pid_t> children_;
};

} // namespace orvalis::bench

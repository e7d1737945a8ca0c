#pragma once

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvalis::bench {

// Idle child processes that pad the machine to a process count. Each child only waits for a
// signal, and dies with its parent; the destructor kills and reaps exactly these children.
class Sleepers {
public:
    Sleepers() = default;
    explicit Sleepers(int count) { add(count); }
    ~Sleepers() { stop(); }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

    void add(int count)
    {
        const pid_t parent = ::getpid();
        children_.reserve(children_.size() + std::size_t(count > 0 ? count : 0));
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) ::_exit(0);
                // Holding no stream of the parent: a reader waiting for its end is not kept waiting.
                for (const int fd : {0, 1, 2}) ::close(fd);
                for (;;) ::pause();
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
    std::vector<pid_t> children_;
};

} // namespace orvalis::bench

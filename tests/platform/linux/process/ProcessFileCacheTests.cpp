#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/process/ProcessFileCache.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvalis {
namespace {

constexpr std::size_t written = 4 << 20;
constexpr std::size_t grown = 32 << 20;

void writeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    static char block[64 * 1024];
    std::memset(block, 'x', sizeof block);
    for (std::size_t done = 0; fd >= 0 && done < written; done += sizeof block) (void)!::write(fd, block, sizeof block);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A child process with a second thread that lives on, doing one thing per command and
// answering each with a byte:
//   't' its second thread writes 4 MiB to disk;
//   'f' it forks a child that writes 4 MiB to disk, and reaps it;
//   'm' its main thread writes 32 MiB of fresh memory;
//   'n' its second thread ends, and a new one takes its place and writes 4 MiB.
class Worker {
public:
    explicit Worker(std::string path) : path_(std::move(path))
    {
        if (::pipe(commands_) != 0 || ::pipe(answers_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) run();
    }
    ~Worker()
    {
        stop();
        ::unlink(path_.c_str());
        for (const int fd : {commands_[0], commands_[1], answers_[0], answers_[1]}) ::close(fd);
    }
    pid_t pid() const { return pid_; }

    bool ask(char command)
    {
        char answer = 0;
        return ::write(commands_[1], &command, 1) == 1 && ::read(answers_[0], &answer, 1) == 1;
    }
    void stop()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    [[noreturn]] void run()
    {
        int toThread[2];
        if (::pipe(toThread) != 0) ::_exit(1);
        struct Shared {
            int commands;
            int answers;
            const std::string* path;
        } shared{toThread[0], answers_[1], &path_};
        pthread_t thread;
        void* (*const threadMain)(void*) = [](void* raw) -> void* {
            const auto* shared = static_cast<Shared*>(raw);
            for (char command = 0; ::read(shared->commands, &command, 1) == 1 && command != 'q';) {
                writeFile(*shared->path);
                (void)!::write(shared->answers, &command, 1);
            }
            return nullptr;
        };
        pthread_create(&thread, nullptr, threadMain, &shared);
        for (char command = 0; ::read(commands_[0], &command, 1) == 1;) {
            if (command == 't') {
                (void)!::write(toThread[1], &command, 1); // the thread answers
                continue;
            }
            if (command == 'n') {
                (void)!::write(toThread[1], "q", 1);
                pthread_join(thread, nullptr);
                pthread_create(&thread, nullptr, threadMain, &shared);
                (void)!::write(toThread[1], "t", 1); // the new thread answers
                continue;
            }
            if (command == 'f') {
                const pid_t writer = ::fork();
                if (writer == 0) {
                    writeFile(path_);
                    ::_exit(0);
                }
                ::waitpid(writer, nullptr, 0);
            } else if (command == 'm') {
                auto* block = static_cast<volatile char*>(::malloc(grown));
                for (std::size_t at = 0; block && at < grown; at += 4096) block[at] = 1;
            }
            (void)!::write(answers_[1], &command, 1);
        }
        ::_exit(0);
    }

    std::string path_;
    int commands_[2] = {-1, -1};
    int answers_[2] = {-1, -1};
    pid_t pid_ = -1;
};

TEST(ProcessFileCache, FollowsAProcessAcrossPassesWithItsDescriptorsKeptOpen)
{
    Worker worker(std::string(ORVALIS_BINARY_DIR) + "/file-cache-writer-" + std::to_string(::getpid()));
    ASSERT_GT(worker.pid(), 0);
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ProcessFileCache cache(procFd);
    const auto pass = [&] {
        cache.beginPass({worker.pid()});
        return cache.read(worker.pid());
    };

    ASSERT_TRUE(worker.ask('m')); // answered once the worker and its second thread are up
    const auto first = pass();
    ASSERT_TRUE(first.stat && first.usage);
    EXPECT_EQ(first.stat->numThreads, 2);
    EXPECT_GT(cache.keptDescriptors(), 0);

    // A thread other than the main one writes: its bytes count in the next pass.
    ASSERT_TRUE(worker.ask('t'));
    const auto threadWrote = pass();
    ASSERT_TRUE(threadWrote.usage);
    EXPECT_GE(counterDelta(threadWrote.usage->diskWritten, first.usage->diskWritten), written);

    // A child's writes are not charged to the parent that reaps it.
    ASSERT_TRUE(worker.ask('f'));
    const auto reaped = pass();
    ASSERT_TRUE(reaped.usage);
    EXPECT_LT(counterDelta(reaped.usage->diskWritten, threadWrote.usage->diskWritten), written / 16);

    // The writing thread ends and a new one writes twice: all of it counts, though the thread
    // alive now holds only its own bytes and the one that ended is gone.
    ASSERT_TRUE(worker.ask('n'));
    ASSERT_TRUE(worker.ask('t'));
    const auto replaced = pass();
    ASSERT_TRUE(replaced.stat && replaced.usage);
    EXPECT_EQ(replaced.stat->numThreads, 2);
    EXPECT_GE(counterDelta(replaced.usage->diskWritten, reaped.usage->diskWritten), 2 * written);
    // Then a reap again adds nothing.
    ASSERT_TRUE(worker.ask('f'));
    const auto reapedAgain = pass();
    ASSERT_TRUE(reapedAgain.usage);
    EXPECT_LT(counterDelta(reapedAgain.usage->diskWritten, replaced.usage->diskWritten), written / 16);

    // Fresh memory shows in the footprint of the next pass.
    ASSERT_TRUE(worker.ask('m'));
    const auto grew = pass();
    ASSERT_TRUE(grew.usage);
    EXPECT_GE(counterDelta(grew.usage->footprint, reapedAgain.usage->footprint), grown);
    EXPECT_EQ(grew.usage->start, first.usage->start);

    // Once the process is gone its kept descriptors read nothing, and a pass without it
    // closes them.
    const pid_t pid = worker.pid();
    worker.stop();
    EXPECT_FALSE(cache.read(pid).stat);
    cache.beginPass({});
    EXPECT_EQ(cache.keptDescriptors(), 0);
    ::close(procFd);
}


// A single-threaded process that sleeps between commands, started through a parent of its own
// that ends when told to ('x'). The sleeper answers each command with a byte:
//   'w' it writes 4 MiB to disk;
//   'f' it writes 4 MiB to disk, then forks a child that writes as much, and reaps it;
//   'a' it answers with the address of 32 MiB it mapped at start and never touched;
//   't' it starts a thread that blocks for good.
class Sleeper {
public:
    explicit Sleeper(std::string path) : path_(std::move(path))
    {
        if (::pipe(commands_) != 0 || ::pipe(answers_) != 0 || ::pipe(parentCommands_) != 0) return;
        parent_ = ::fork();
        if (parent_ != 0) {
            ::read(answers_[0], &pid_, sizeof pid_);
            return;
        }
        const pid_t sleeper = ::fork();
        if (sleeper == 0) run();
        (void)!::write(answers_[1], &sleeper, sizeof sleeper);
        char command = 0;
        (void)!::read(parentCommands_[0], &command, 1);
        ::_exit(0);
    }
    ~Sleeper()
    {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        if (parent_ > 0) ::kill(parent_, SIGKILL);
        for (const pid_t pid : {parent_, pid_}) ::waitpid(pid, nullptr, WNOHANG);
        ::unlink(path_.c_str());
        for (const int fd : {commands_[0], commands_[1], answers_[0], answers_[1], parentCommands_[0], parentCommands_[1]})
            ::close(fd);
    }
    pid_t pid() const { return pid_; }
    pid_t parent() const { return parent_; }

    // After answering, the sleeper goes back to wait for the next command; on a loaded machine
    // it can be preempted before it gets there and run again later. True once it is blocked.
    bool waitUntilAsleep() const
    {
        const std::string statPath = "/proc/" + std::to_string(pid_) + "/stat";
        for (int attempt = 0; attempt < 1'000'000; ++attempt) {
            const int fd = ::open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return false;
            char text[512];
            const ssize_t size = ::read(fd, text, sizeof text - 1);
            ::close(fd);
            if (size <= 0) return false;
            const std::string_view line(text, std::size_t(size));
            const std::size_t end = line.rfind(')');
            if (end == std::string_view::npos || end + 2 >= line.size()) return false;
            if (line[end + 2] == 'S') return true;
            ::sched_yield();
        }
        return false;
    }

    template <class Answer>
    bool ask(char command, Answer& answer)
    {
        return ::write(commands_[1], &command, 1) == 1 && ::read(answers_[0], &answer, sizeof answer) == sizeof answer;
    }
    // Its parent ends and is reaped; the sleeper goes on sleeping under another one.
    void endParent()
    {
        (void)!::write(parentCommands_[1], "x", 1);
        ::waitpid(parent_, nullptr, 0);
        parent_ = -1;
    }

private:
    [[noreturn]] void run()
    {
        void* untouched = ::mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        for (char command = 0; ::read(commands_[0], &command, 1) == 1;) {
            if (command == 'w' || command == 'f') {
                writeFile(path_);
                if (const pid_t child = command == 'f' ? ::fork() : -1; child == 0) {
                    writeFile(path_ + "-child");
                    ::_exit(0);
                } else if (child > 0) {
                    ::waitpid(child, nullptr, 0);
                    ::unlink((path_ + "-child").c_str());
                }
                (void)!::write(answers_[1], &command, 1);
            } else if (command == 'a') {
                (void)!::write(answers_[1], &untouched, sizeof untouched);
            } else if (command == 't') {
                pthread_t thread;
                pthread_create(&thread, nullptr, [](void*) -> void* { for (;;) ::pause(); }, nullptr);
                (void)!::write(answers_[1], &command, 1);
            }
        }
        ::_exit(0);
    }

    std::string path_;
    int commands_[2] = {-1, -1};
    int answers_[2] = {-1, -1};
    int parentCommands_[2] = {-1, -1};
    pid_t parent_ = -1;
    pid_t pid_ = -1;
};

// A sleeper and a cache that reads it (and knows its parent) pass after pass.
struct SleeperPasses {
    explicit SleeperPasses(const char* name,
                           double pagesCheckSeconds = ProcessFileCache::defaultPagesCheckSeconds)
        : sleeper(std::string(ORVALIS_BINARY_DIR) + "/" + name + "-" + std::to_string(::getpid())),
          cache(procFd, pagesCheckSeconds)
    {
    }
    ~SleeperPasses() { ::close(procFd); }
    ProcessFileCache::Reading pass()
    {
        cache.beginPass({sleeper.pid(), sleeper.parent()});
        return cache.read(sleeper.pid());
    }

    Sleeper sleeper;
    int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ProcessFileCache cache;
};

TEST(ProcessFileCache, HandsASleepingProcessItsLastReadingUntilItRunsOrSomethingChangesItFromOutside)
{
    // Orphans come to this process, so the sleeper's new parent is known and it can be reaped.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Its pages compared at every pass, so that a change from outside shows in the next.
    SleeperPasses passes("file-cache-sleeper", 0);
    Sleeper& sleeper = passes.sleeper;
    ProcessFileCache& cache = passes.cache;
    const auto pass = [&] { return passes.pass(); };
    ASSERT_GT(sleeper.pid(), 0);
    void* untouched = nullptr;
    ASSERT_TRUE(sleeper.ask('a', untouched));

    const auto first = pass();
    ASSERT_TRUE(first.stat && first.usage);
    EXPECT_EQ(first.stat->numThreads, 1);
    const std::string comm(first.stat->comm); // the view lasts until the next read
    // The second read takes its runs, the third its pages; from then on they tell whether it
    // slept.
    ASSERT_TRUE(sleeper.waitUntilAsleep());
    pass();
    pass();
    EXPECT_EQ(cache.reusedReadings(), 0);
    EXPECT_GT(cache.keptDescriptors(), 0);
    const auto slept = pass();
    ASSERT_TRUE(slept.stat && slept.usage);
    EXPECT_EQ(cache.reusedReadings(), 1);
    EXPECT_EQ(slept.stat->comm, comm);
    EXPECT_EQ(slept.usage->cpuTime, first.usage->cpuTime);
    EXPECT_EQ(slept.usage->footprint, first.usage->footprint);

    // It runs and writes: read afresh.
    char answer = 0;
    ASSERT_TRUE(sleeper.ask('w', answer));
    ASSERT_TRUE(sleeper.waitUntilAsleep());
    const auto wrote = pass();
    ASSERT_TRUE(wrote.usage);
    EXPECT_GE(counterDelta(wrote.usage->diskWritten, first.usage->diskWritten), written);
    EXPECT_EQ(cache.reusedReadings(), 1);

    // Another process fills its untouched memory while it waits for a command. (A sleeper that
    // woke has its pages taken again before its reading is reused.)
    pass();
    pass();
    EXPECT_EQ(cache.reusedReadings(), 2);
    std::string block(grown, 'x');
    const iovec local{block.data(), block.size()};
    const iovec remote{untouched, grown};
    const auto before = pass();
    ASSERT_EQ(::process_vm_writev(sleeper.pid(), &local, 1, &remote, 1, 0), ssize_t(grown));
    const auto filled = pass();
    ASSERT_TRUE(before.usage && filled.usage);
    EXPECT_GE(counterDelta(filled.usage->footprint, before.usage->footprint), grown);

    // Its parent ends: the next pass names the new one, though the sleeper never ran.
    sleeper.endParent();
    const auto orphaned = pass();
    ASSERT_TRUE(orphaned.stat);
    EXPECT_EQ(orphaned.stat->ppid, ::getpid());
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Without kept descriptors a sleeper costs one open of schedstat a pass; whatever it does once
// it runs must still show in the very next pass.
TEST(ProcessFileCache, HandsASleeperReadWithoutKeptDescriptorsItsLastReadingUntilItRuns)
{
    // A shortage of descriptors makes the next cache keep none for a while.
    ProcessFileCache::noteFailedOpen(EMFILE);
    SleeperPasses passes("file-cache-unkept");
    Sleeper& sleeper = passes.sleeper;
    ProcessFileCache& cache = passes.cache;
    ASSERT_GT(sleeper.pid(), 0);
    ASSERT_TRUE(sleeper.waitUntilAsleep());
    const auto first = passes.pass();
    ASSERT_TRUE(first.stat && first.usage);
    const std::string comm(first.stat->comm);
    passes.pass(); // takes its runs
    const auto slept = passes.pass();
    ASSERT_TRUE(slept.stat && slept.usage);
    EXPECT_EQ(cache.reusedReadings(), 1);
    EXPECT_EQ(cache.keptDescriptors(), 0);
    EXPECT_EQ(slept.stat->comm, comm);
    EXPECT_EQ(slept.usage->footprint, first.usage->footprint);

    char answer = 0;
    ASSERT_TRUE(sleeper.ask('w', answer));
    ASSERT_TRUE(sleeper.waitUntilAsleep());
    const auto wrote = passes.pass();
    ASSERT_TRUE(wrote.usage);
    EXPECT_GE(counterDelta(wrote.usage->diskWritten, first.usage->diskWritten), written);
    passes.pass();
    EXPECT_EQ(cache.reusedReadings(), 2);

    // A second thread: from then on its leader's runs no longer speak for the process.
    ASSERT_TRUE(sleeper.ask('t', answer));
    ASSERT_TRUE(sleeper.waitUntilAsleep());
    const auto threaded = passes.pass();
    ASSERT_TRUE(threaded.stat);
    EXPECT_EQ(threaded.stat->numThreads, 2);
    EXPECT_EQ(passes.pass().stat->numThreads, 2);
    EXPECT_EQ(cache.reusedReadings(), 2);
    EXPECT_EQ(cache.keptDescriptors(), 0);
}

// A new process that has read and written nothing yet needs no reading of its threads' io
// files for its first reading, but its own bytes must still count across its first reap.
TEST(ProcessFileCache, CountsTheOwnBytesOfAProcessFirstSeenWithoutAnyAcrossItsFirstReap)
{
    SleeperPasses passes("file-cache-reaper");
    ASSERT_GT(passes.sleeper.pid(), 0);
    const auto first = passes.pass();
    ASSERT_TRUE(first.usage);
    EXPECT_EQ(first.usage->diskWritten, 0u);
    char answer = 0;
    ASSERT_TRUE(passes.sleeper.ask('f', answer));
    const auto reaped = passes.pass();
    ASSERT_TRUE(reaped.usage);
    EXPECT_GE(reaped.usage->diskWritten, written);
    EXPECT_LT(reaped.usage->diskWritten, written + written / 2) << "the reaped child's bytes were charged";
}

// A process this account may not inspect (not dumpable, so its io files refuse other users and
// root's dropped privileges alike) that renames itself on 'n'.
TEST(ProcessFileCache, RemembersARefusedProcessUntilItIsAnotherProgram)
{
    int commands[2];
    int answers[2];
    ASSERT_EQ(::pipe(commands), 0);
    ASSERT_EQ(::pipe(answers), 0);
    const pid_t target = ::fork();
    if (target == 0) {
        ::prctl(PR_SET_DUMPABLE, 0);
        (void)!::write(answers[1], "r", 1);
        for (char command = 0; ::read(commands[0], &command, 1) == 1;) {
            ::prctl(PR_SET_NAME, "renamed");
            (void)!::write(answers[1], &command, 1);
        }
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(answers[0], &answer, 1), 1);

    // 0 when every check holds, else the number of the first that failed.
    const auto readAsAnotherUser = [&]() -> int {
        const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ProcessFileCache cache(procFd);
        const auto pass = [&] {
            cache.beginPass({target});
            return cache.read(target);
        };
        const auto refused = pass();
        if (!refused.stat || refused.usage || cache.skippedRefusals() != 0) return 1;
        // The same program: the refusal stands without asking again, the stat is still read.
        const auto again = pass();
        if (!again.stat || again.usage || again.stat->pid != target || cache.skippedRefusals() != 1) return 2;
        // Renamed, as by a new program: asked again.
        char reply = 0;
        if (::write(commands[1], "n", 1) != 1 || ::read(answers[0], &reply, 1) != 1) return 3;
        const auto renamed = pass();
        if (!renamed.stat || renamed.stat->comm != "renamed" || renamed.usage || cache.skippedRefusals() != 1) return 4;
        ::close(procFd);
        return 0;
    };
    int failed = 0;
    if (::geteuid() != 0) {
        failed = readAsAnotherUser();
    } else {
        const pid_t reader = ::fork();
        if (reader == 0) ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? readAsAnotherUser() : 9);
        int status = 0;
        ::waitpid(reader, &status, 0);
        failed = WIFEXITED(status) ? WEXITSTATUS(status) : 10;
    }
    ::kill(target, SIGKILL);
    ::waitpid(target, nullptr, 0);
    for (const int fd : {commands[0], commands[1], answers[0], answers[1]}) ::close(fd);
    EXPECT_EQ(failed, 0);
}

} // namespace
} // namespace orvalis

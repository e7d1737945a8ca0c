#include "Helper/Shared/Base/Numeric.h"
#include "platform/linux/process/ProcessFileCache.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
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
//   'm' its main thread writes 32 MiB of fresh memory.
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
        pthread_create(&thread, nullptr, [](void* raw) -> void* {
            const auto* shared = static_cast<Shared*>(raw);
            for (char command = 0; ::read(shared->commands, &command, 1) == 1;) {
                writeFile(*shared->path);
                (void)!::write(shared->answers, &command, 1);
            }
            return nullptr;
        }, &shared);
        for (char command = 0; ::read(commands_[0], &command, 1) == 1;) {
            if (command == 't') {
                (void)!::write(toThread[1], &command, 1); // the thread answers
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

    // Fresh memory shows in the footprint of the next pass.
    ASSERT_TRUE(worker.ask('m'));
    const auto grew = pass();
    ASSERT_TRUE(grew.usage);
    EXPECT_GE(counterDelta(grew.usage->footprint, reaped.usage->footprint), grown);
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

} // namespace
} // namespace orvalis

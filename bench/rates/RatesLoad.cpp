// Workloads with known processor and disk rates, padding processes and a recorder of their
// /proc truth, for checking the per-app figures the app stores in its history under load.
// run.sh starts copies of this program under different names, so that each workload is an app
// of its own ("proc:<name>").
//
//   rates_load spin <duty %>                               one thread busy <duty> of its time
//   rates_load threads <count> <duty %> <MB/s each> <dir>  long-lived threads spinning and writing
//   rates_load write <MB/s> <dir> [seconds]                one thread writing
//   rates_load churn <MB per thread> <MB/s> <dir>          threads that each write, then end
//   rates_load reap <child program> <own MB/s> <child MB/s> <child seconds> <dir>
//                                                          writes itself, and reaps writing children
//   rates_load pad <count> <wakers>                        idle children, <wakers> of them waking
//   rates_load truth <out file> <name=pid>...              /proc counters at every whole minute
//
// Written bytes are appended in whole pages to files that are removed every 32 MiB: the kernel
// counts a page in write_bytes when it is first dirtied, so each byte written counts once, and
// little of it ever reaches the disk.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t chunkBytes = 256 * 1024;
constexpr std::size_t fileLimit = 32u << 20;
constexpr double megabyte = 1e6;

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void sleepUntil(double monotonicSeconds)
{
    timespec at{};
    at.tv_sec = time_t(monotonicSeconds);
    at.tv_nsec = long((monotonicSeconds - double(at.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

std::atomic<bool> stopping{false};

void onStop(int)
{
    stopping = true;
}

void handleStop()
{
    struct sigaction action{};
    action.sa_handler = onStop;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Appends whole pages at a steady rate to rolling files in a folder.
class Writer {
public:
    explicit Writer(std::string dir) : dir_(std::move(dir)), chunk_(chunkBytes, 'x') {}
    ~Writer() { closeFile(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Writes what is due at `bytesPerSecond` since `start` (monotonic), up to `total` bytes.
    void catchUp(double start, double bytesPerSecond, std::uint64_t total = UINT64_MAX)
    {
        const double due = std::min(double(total), (seconds(CLOCK_MONOTONIC) - start) * bytesPerSecond);
        while (double(written_) + double(chunkBytes) <= due) writeChunk();
    }

    // When the next chunk is due at that rate.
    double nextAt(double start, double bytesPerSecond) const
    {
        return start + double(written_ + chunkBytes) / bytesPerSecond;
    }

    std::uint64_t written() const { return written_; }

private:
    void writeChunk()
    {
        if (fd_ < 0 || inFile_ >= fileLimit) {
            closeFile();
            static std::atomic<unsigned> serial{0};
            path_ = dir_ + "/w-" + std::to_string(getpid()) + "-" + std::to_string(gettid()) + "-"
                    + std::to_string(serial++);
            fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd_ < 0) {
                std::perror(path_.c_str());
                std::exit(1);
            }
            inFile_ = 0;
        }
        if (::write(fd_, chunk_.data(), chunk_.size()) != ssize_t(chunk_.size())) {
            std::perror("write");
            std::exit(1);
        }
        inFile_ += chunk_.size();
        written_ += chunk_.size();
    }

    void closeFile()
    {
        if (fd_ < 0) return;
        close(fd_);
        unlink(path_.c_str());
        fd_ = -1;
    }

    std::string dir_;
    std::string chunk_;
    std::string path_;
    int fd_ = -1;
    std::size_t inFile_ = 0;
    std::uint64_t written_ = 0;
};

// Busy for `duty` of each 50-ms period of this thread's own processor time, asleep otherwise;
// writes at `bytesPerSecond` in the sleeps when a writer is given.
void spinAndWrite(double duty, Writer* writer, double bytesPerSecond)
{
    constexpr double period = 0.05;
    const double start = seconds(CLOCK_MONOTONIC);
    double periodStart = start;
    while (!stopping) {
        const double busyUntil = seconds(CLOCK_THREAD_CPUTIME_ID) + duty * period;
        while (duty > 0 && seconds(CLOCK_THREAD_CPUTIME_ID) < busyUntil && !stopping) {
        }
        if (writer) writer->catchUp(start, bytesPerSecond);
        periodStart += period;
        const double now = seconds(CLOCK_MONOTONIC);
        // Behind by more than a period (the machine is busy): start afresh instead of racing.
        if (periodStart < now - period) periodStart = now;
        sleepUntil(periodStart);
    }
}

double number(const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0) {
        std::fprintf(stderr, "not a number: %s\n", text);
        std::exit(2);
    }
    return value;
}

int spin(double dutyPercent)
{
    spinAndWrite(dutyPercent / 100, nullptr, 0);
    return 0;
}

int threads(int count, double dutyPercent, double megabytesPerSecond, const char* dir)
{
    std::vector<std::thread> workers;
    for (int i = 0; i < count; ++i) {
        workers.emplace_back([=] {
            Writer writer(dir);
            spinAndWrite(dutyPercent / 100, megabytesPerSecond > 0 ? &writer : nullptr,
                         megabytesPerSecond * megabyte);
        });
    }
    for (auto& worker : workers) worker.join();
    return 0;
}

// Writes at a steady rate until stopped or, when `limit` > 0, for `limit` seconds.
void writeSteadily(double bytesPerSecond, const char* dir, double limit, std::uint64_t total = UINT64_MAX)
{
    Writer writer(dir);
    const double start = seconds(CLOCK_MONOTONIC);
    while (!stopping && writer.written() + chunkBytes <= total) {
        const double now = seconds(CLOCK_MONOTONIC);
        if (limit > 0 && now - start >= limit) break;
        writer.catchUp(start, bytesPerSecond, total);
        sleepUntil(writer.nextAt(start, bytesPerSecond));
    }
}

int writeAlone(double megabytesPerSecond, const char* dir, double limit)
{
    writeSteadily(megabytesPerSecond * megabyte, dir, limit);
    return 0;
}

// One thread at a time writes `perThread` MB at the rate and ends; the next starts as it ends,
// so the rate stays steady while no writing thread lives longer than perThread ÷ rate seconds.
int churn(double perThreadMegabytes, double megabytesPerSecond, const char* dir)
{
    const auto total = std::uint64_t(perThreadMegabytes * megabyte);
    while (!stopping) {
        std::thread worker([&] { writeSteadily(megabytesPerSecond * megabyte, dir, 0, total); });
        worker.join();
    }
    return 0;
}

pid_t startChild(const char* program, const char* megabytesPerSecond, const char* childSeconds, const char* dir)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, "write", megabytesPerSecond, dir, childSeconds, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Writes at its own rate in its one thread, and keeps a child writing, reaping each as it ends
// and starting the next. The children's bytes are theirs, not this process's.
int reap(const char* child, double ownMegabytesPerSecond, const char* childRate, const char* childSeconds,
         const char* dir)
{
    Writer writer(dir);
    const double rate = ownMegabytesPerSecond * megabyte;
    const double start = seconds(CLOCK_MONOTONIC);
    pid_t running = startChild(child, childRate, childSeconds, dir);
    while (!stopping) {
        writer.catchUp(start, rate);
        if (running > 0 && waitpid(running, nullptr, WNOHANG) == running) running = -1;
        if (running <= 0) running = startChild(child, childRate, childSeconds, dir);
        sleepUntil(std::min(writer.nextAt(start, rate), seconds(CLOCK_MONOTONIC) + 0.1));
    }
    if (running > 0) {
        kill(running, SIGTERM);
        waitpid(running, nullptr, 0);
    }
    return 0;
}

// Idle children that die with this program; `wakers` of them wake every 1–5 s for a little work,
// as a desktop's background processes do.
int pad(int count, int wakers)
{
    const pid_t parent = getpid();
    std::vector<pid_t> children;
    for (int i = 0; i < count && !stopping; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            for (const int fd : {0, 1, 2}) close(fd);
            if (i >= wakers) {
                for (;;) pause();
            }
            std::srand(unsigned(getpid()));
            for (;;) {
                sleepUntil(seconds(CLOCK_MONOTONIC) + 1 + std::rand() % 4000 / 1000.0);
                const double until = seconds(CLOCK_THREAD_CPUTIME_ID) + 0.0002;
                while (seconds(CLOCK_THREAD_CPUTIME_ID) < until) {
                }
            }
        }
        if (pid > 0) children.push_back(pid);
    }
    std::printf("%zu\n", children.size());
    std::fflush(stdout);
    while (!stopping) pause();
    for (const pid_t pid : children) kill(pid, SIGKILL);
    for (const pid_t pid : children) waitpid(pid, nullptr, 0);
    return 0;
}

// The first number after `key` in a /proc text.
std::uint64_t field(const std::string& text, const char* key)
{
    const auto at = text.find(key);
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10);
}

std::string readFile(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(got));
    close(fd);
    return text;
}

// Processor ticks (utime + stime: the kernel keeps those of ended threads in them), the
// process-wide written bytes (ended threads and reaped children included) and the main
// thread's own, of each process at every whole minute of the real-time clock.
int truth(const char* out, int count, char** named)
{
    FILE* file = std::fopen(out, "w");
    if (!file) {
        std::perror(out);
        return 1;
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    std::fprintf(file, "# ts name pid cpu_seconds write_bytes own_write_bytes\n");
    auto record = [&] {
        const double now = seconds(CLOCK_REALTIME);
        for (int i = 0; i < count; ++i) {
            const char* equals = std::strchr(named[i], '=');
            if (!equals) continue;
            const std::string name(named[i], std::size_t(equals - named[i]));
            const std::string pid(equals + 1);
            const std::string stat = readFile("/proc/" + pid + "/stat");
            const auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            // utime and stime, the 14th and 15th fields; the name may hold spaces and parentheses.
            unsigned long utime = 0;
            unsigned long stime = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                            &stime)
                != 2)
                continue;
            const double cpu = double(utime + stime) / double(ticks);
            const auto wide = field(readFile("/proc/" + pid + "/io"), "write_bytes: ");
            const auto own = field(readFile("/proc/" + pid + "/task/" + pid + "/io"), "write_bytes: ");
            std::fprintf(file, "%.3f %s %s %.2f %llu %llu\n", now, name.c_str(), pid.c_str(), cpu,
                         static_cast<unsigned long long>(wide), static_cast<unsigned long long>(own));
        }
        std::fflush(file);
    };
    record();
    while (!stopping) {
        timespec at{};
        at.tv_sec = (time_t(seconds(CLOCK_REALTIME)) / 60 + 1) * 60;
        if (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) == EINTR) continue;
        record();
    }
    std::fclose(file);
    return 0;
}

int usage()
{
    std::fputs("usage: see the head of bench/rates/RatesLoad.cpp\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    handleStop();
    const std::string mode = argv[1];
    if (mode == "spin" && argc == 3) return spin(number(argv[2]));
    if (mode == "threads" && argc == 6) return threads(int(number(argv[2])), number(argv[3]), number(argv[4]), argv[5]);
    if (mode == "write" && (argc == 4 || argc == 5)) return writeAlone(number(argv[2]), argv[3], argc == 5 ? number(argv[4]) : 0);
    if (mode == "churn" && argc == 5) return churn(number(argv[2]), number(argv[3]), argv[4]);
    if (mode == "reap" && argc == 7) return reap(argv[2], number(argv[3]), argv[4], argv[5], argv[6]);
    if (mode == "pad" && argc == 4) return pad(int(number(argv[2])), int(number(argv[3])));
    if (mode == "truth" && argc >= 4) return truth(argv[2], argc - 3, argv + 3);
    return usage();
}

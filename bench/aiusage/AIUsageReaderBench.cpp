// Reading a generated home of assistant logs (about 200 MB of Claude Code and Codex sessions)
// against the bare cost of reading the same bytes with read(2) in 1 MiB chunks, warm cache; and
// a rescan after about 1 MB was appended, which must read only the appended bytes. The ratios of
// the full scan to the bare read, in wall time (min, median and max of five runs) and in
// processor time, are printed last, for the scanner's default threads and for one thread.
#include "app/Core/AIUsage/AIUsageScanner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace orvalis;

namespace {

// Generation stops after the file that crosses this total, so the tree ends slightly above it.
constexpr int64_t targetBytes = 200'000'000;

// Produces JSON-lines records in the claudeRoot and codexRoot layouts from one seeded engine.
// Every run gets the same sequence of content; only the timestamps move with now.
class Generator {
public:
    explicit Generator(Date now) : now_(now) {}

    std::string words(size_t bytes)
    {
        // The escaped quote and the backslash-n entries keep the text valid inside JSON strings
        // while giving the decoder escapes to handle.
        static const char* vocabulary[] = {"the", "function", "return", "const", "value", "if", "struct", "let",
                                           "import", "\\\"type\\\"", "test", "error", "files", "render", "=>",
                                           "{", "}", "(", ")", "\\n", "self", "config", "update", "async"};
        std::string text;
        // Overshoots the requested size by at most one word and a space.
        while (text.size() < bytes) {
            text += vocabulary[random_() % std::size(vocabulary)];
            text += ' ';
        }
        return text;
    }

    std::string stamp()
    {
        // Each stamp moves 1 to 40 seconds on. The modulo wraps the offset, so every stamp falls
        // within the six days before now. For example, seconds_ at 100 gives now minus six days
        // plus 100 s.
        seconds_ += 1 + random_() % 40;
        const qint64 at = qint64(now_.secondsSince1970) - 6 * 86400 + seconds_ % (6 * 86400);
        return QDateTime::fromSecsSinceEpoch(at, QTimeZone::utc()).toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toStdString();
    }

    // One reply, logged over one to three lines as it streams: each line holds the next content
    // block and the output count so far.
    std::string claudeAssistant(const std::string& cwd)
    {
        const std::string id = std::to_string(++messages_);
        const std::string input = std::to_string(random_() % 50), cacheWrite = std::to_string(random_() % 5000);
        const std::string cacheRead = std::to_string(random_() % 90000);
        const uint32_t output = random_() % 900;
        const uint32_t lines = 1 + random_() % 3;
        std::string text;
        for (uint32_t line = 1; line <= lines; ++line) {
            // Each line is, at even odds, an edit tool call with two long strings or a plain text
            // block.
            const bool tool = random_() % 2 == 0;
            const std::string content =
                tool ? R"([{"type":"tool_use","id":"toolu_)" + id + R"(","name":"Edit","input":{"file_path":")" + cwd
                           + R"(/src/app.ts","old_string":")" + words(400 + random_() % 1500) + R"(","new_string":")"
                           + words(400 + random_() % 1500) + R"("}}])"
                     : R"([{"type":"text","text":")" + words(200 + random_() % 2500) + R"("}])";
            text += R"({"parentUuid":"a1b2c3d4-0000-4000-8000-)" + id + R"(","isSidechain":false,"userType":"external","cwd":")"
                    + cwd + R"(","sessionId":"5e551011-aaaa-4bbb-8ccc-000000000001","version":"2.0.14","gitBranch":"main",)"
                    R"("message":{"id":"msg_01)" + id + R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":)"
                    + content + R"(,"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":)" + input
                    + R"(,"cache_creation_input_tokens":)" + cacheWrite + R"(,"cache_read_input_tokens":)" + cacheRead
                    + R"(,"cache_creation":{"ephemeral_5m_input_tokens":0,"ephemeral_1h_input_tokens":0},"output_tokens":)"
                    + std::to_string(line == lines ? output : 1 + output * (line - 1) / lines)
                    + R"(,"service_tier":"standard"}},"requestId":"req_011)" + id + R"(","type":"assistant","uuid":"f0e1d2c3-1111-4222-8333-)"
                    + id + std::to_string(line) + R"(","timestamp":")" + stamp() + "\"}\n";
        }
        return text;
    }

    std::string claudeUser(const std::string& cwd)
    {
        return R"({"parentUuid":"a1b2c3d4-0000-4000-8000-000000000000","isSidechain":false,"userType":"external","cwd":")"
               + cwd + R"(","sessionId":"5e551011-aaaa-4bbb-8ccc-000000000001","version":"2.0.14","gitBranch":"main","type":"user",)"
               R"("message":{"role":"user","content":[{"tool_use_id":"toolu_1","type":"tool_result","content":")"
               + words(500 + random_() % 7000) + R"("}]},"uuid":"0a0b0c0d-2222-4333-8444-555555555555","timestamp":")" + stamp()
               + "\"}\n";
    }

    std::string codexItem()
    {
        return R"({"timestamp":")" + stamp() + R"(","type":"response_item","payload":{"type":"function_call_output","call_id":"call_1","output":")"
               + words(300 + random_() % 5000) + "\"}}\n";
    }

    std::string codexTokens()
    {
        // Grows by 1000 to 20999 per event, so total_token_usage only rises within the run.
        total_ += 1000 + random_() % 20000;
        return R"({"timestamp":")" + stamp() + R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":)"
               + std::to_string(total_) + R"(,"cached_input_tokens":1000,"output_tokens":500,"reasoning_output_tokens":64,"total_tokens":)"
               + std::to_string(total_) + R"(},"last_token_usage":{"input_tokens":9000,"cached_input_tokens":8000,"output_tokens":300,)"
               R"("reasoning_output_tokens":64,"total_tokens":9300},"model_context_window":272000},"rate_limits":{"primary":{"used_percent":12.0,)"
               R"("window_minutes":300,"resets_at":1900000000},"secondary":{"used_percent":40.0,"window_minutes":10080,"resets_at":1900500000},"plan_type":"plus"}}})"
               "\n";
    }

    std::string codexSession(int64_t id)
    {
        // Adding the file index keeps each session's id distinct.
        return R"({"timestamp":")" + stamp() + R"(","type":"session_meta","payload":{"id":"0199a213-81c0-7800-8aa1-)"
               + std::to_string(1'000'000'000'000 + id) + R"(","timestamp":")" + stamp()
               + R"(","cwd":"/home/dev/src","originator":"codex_cli_rs","cli_version":"0.46.0","instructions":")"
               + words(3000) + R"(","git":{"commit_hash":"4f2d","branch":"main"}}})" "\n";
    }

    std::string codexTurn(const std::string& cwd)
    {
        return R"({"timestamp":")" + stamp() + R"(","type":"turn_context","payload":{"cwd":")" + cwd
               + R"(","approval_policy":"on-request","sandbox_policy":{"mode":"workspace-write"},"model":"gpt-5-codex","effort":"medium","summary":"auto"}})"
               "\n";
    }

    // Exposes the same engine for the tree's own random choices, so the interleaved sequence stays
    // reproducible.
    uint32_t next() { return random_(); }

private:
    Date now_;
    std::mt19937 random_{2026};
    int64_t seconds_ = 0;
    int64_t messages_ = 0;
    int64_t total_ = 0;
};

void writeFile(const QString& path, const std::string& bytes, bool append = false)
{
    // section(u'/', 0, -2) is the parent directory, made first so the open can create the file.
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes.data(), qint64(bytes.size()));
}

struct Tree {
    QTemporaryDir dir;
    QString claudeRoot = dir.filePath("home/.claude/projects");
    QString codexRoot = dir.filePath("home/.codex/sessions");
    // now is taken once, so the generator's stamps and every scan's refresh agree on the same
    // instant.
    Date now = Date::fromSecondsSince1970(double(QDateTime::currentSecsSinceEpoch()));
    Generator generator{now};
    std::vector<QString> files;
    int64_t bytes = 0;

    Tree()
    {
        int64_t written = 0;
        // Every fifth file (index 4, 9, 14 and so on) goes under codexRoot and the rest under
        // claudeRoot. Each file grows to at least 400,000 bytes.
        for (int file = 0; written < targetBytes; ++file) {
            std::string text;
            QString path;
            const std::string cwd = "/home/dev/src/project-" + std::to_string(file % 40);
            if (file % 5 == 4) {
                // The day is 1 + file % 28 with two digits. The file index makes each name unique.
                path = codexRoot + QStringLiteral("/2026/12/%1/rollout-%2.jsonl").arg(1 + file % 28, 2, 10, QChar('0')).arg(file);
                text += generator.codexSession(file);
                text += generator.codexTurn(cwd);
                while (text.size() < 400'000) {
                    text += generator.codexItem();
                    if (generator.next() % 3 == 0) text += generator.codexTokens();
                    if (generator.next() % 20 == 0) text += generator.codexTurn(cwd);
                }
            } else {
                // Files spread over 40 project folders by file % 40, matching the cwd written
                // inside them.
                path = claudeRoot + QStringLiteral("/-home-dev-src-project-%1/%2.jsonl").arg(file % 40).arg(file);
                while (text.size() < 400'000) {
                    text += generator.claudeUser(cwd);
                    text += generator.claudeAssistant(cwd);
                    if (generator.next() % 2 == 0) text += generator.claudeAssistant(cwd);
                }
            }
            writeFile(path, text);
            files.push_back(path);
            written += int64_t(text.size());
        }
        bytes = written;
    }

    // The cache lives inside the temporary directory. removeCache also removes SQLite's -wal and
    // -shm files, so a fresh scan finds nothing left from an earlier one.
    QString cachePath() const { return dir.filePath("data/ai-usage.sqlite"); }
    void removeCache() const
    {
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(cachePath() + QLatin1String(suffix));
    }
    std::unique_ptr<AIUsageScanner> scanner() const
    {
        return std::make_unique<AIUsageScanner>(cachePath(), claudeRoot, codexRoot, QTimeZone::systemTimeZone(),
                                                dir.filePath("home"));
    }
};

Tree& tree()
{
    // Built on the first call, which main makes before any benchmark, so generating the tree is
    // never timed.
    static Tree instance;
    return instance;
}

// Wall and processor time of the whole process over one call, so a scan on several threads shows
// all it costs.
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

double processCpuMs()
{
    timespec now {};
    // CLOCK_PROCESS_CPUTIME_ID sums every thread of the process, so the scanner's decoding threads
    // are counted.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template <class Work>
Timing timed(Work&& work)
{
    QElapsedTimer wall;
    const double cpuStart = processCpuMs();
    wall.start();
    work();
    // Wall time is read before the second processor-time sample, and both cover only work().
    return {double(wall.nsecsElapsed()) / 1e6, processCpuMs() - cpuStart};
}

// Reads every file with read(2) in 1 MiB chunks.
Timing readBaseline()
{
    std::vector<char> buffer(size_t(1) << 20);
    int64_t total = 0;
    const Timing timing = timed([&] {
        for (const QString& path : tree().files) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            // A file that cannot be opened is skipped, and its bytes do not count.
            if (fd < 0) continue;
            for (ssize_t count; (count = ::read(fd, buffer.data(), buffer.size())) > 0;) total += count;
            ::close(fd);
        }
    });
    benchmark::DoNotOptimize(total);
    return timing;
}

// A full scan into a new cache; `threads` 0 for the scanner's default.
Timing fullScan(int threads, int64_t& records)
{
    tree().removeCache();
    auto scanner = tree().scanner();
    if (threads > 0) scanner->setDecodingThreads(threads);
    const Timing timing = timed([&] { records = scanner->refresh(tree().now).records; });
    return timing;
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count, the upper of the two middle values is taken. With five runs, it is index
    // 2.
    return {values.front(), values[values.size() / 2], values.back()};
}

// Runs of the bare read and of the full scans, taken in turn so a load on the machine falls on
// both alike; each scan is set against the bare read of its own run.
void compareFullScans(int runs)
{
    struct Series {
        const char* label;
        int threads;
        std::vector<double> wall, ratio, cpuRatio;
        int64_t records = 0;
    };
    // A thread count of 0 keeps the scanner's default, and 1 forces a single decoding thread.
    Series series[] = {{"full scan", 0, {}, {}, {}}, {"full scan on one thread", 1, {}, {}, {}}};
    std::vector<double> baselineWall;
    // This first pass is thrown away so that every timed read finds the bytes cached.
    readBaseline(); // warms the page cache
    for (int run = 0; run < runs; ++run) {
        const Timing baseline = readBaseline();
        baselineWall.push_back(baseline.wallMs);
        for (Series& scan : series) {
            // Each scan starts from a removed cache, so every run is a full scan, never an
            // incremental one.
            const Timing timing = fullScan(scan.threads, scan.records);
            scan.wall.push_back(timing.wallMs);
            scan.ratio.push_back(timing.wallMs / baseline.wallMs);
            // The floor of 1e-3 ms avoids a division by zero when the read's processor time rounds
            // to nothing.
            scan.cpuRatio.push_back(timing.cpuMs / std::max(baseline.cpuMs, 1e-3));
        }
    }
    const Spread read = spread(baselineWall);
    std::printf("read(2) of %.1f MB, %d runs: min %.1f ms, median %.1f ms, max %.1f ms\n", double(tree().bytes) / 1e6, runs,
                read.min, read.median, read.max);
    for (const Series& scan : series) {
        const Spread wall = spread(scan.wall), ratio = spread(scan.ratio), cpu = spread(scan.cpuRatio);
        std::printf("%s (%lld records): min %.1f ms, median %.1f ms, max %.1f ms; wall-time ratio to read(2) min %.2f,"
                    " median %.2f, max %.2f (budget 3.00); processor-time ratio median %.2f (min %.2f, max %.2f)\n",
                    scan.label, (long long)scan.records, wall.min, wall.median, wall.max, ratio.min, ratio.median,
                    ratio.max, cpu.median, cpu.min, cpu.max);
    }
}

void BM_IncrementalRescan(benchmark::State& state)
{
    // The first full scan runs outside the loop, so each timed refresh only sees what the
    // iteration appended.
    tree().removeCache();
    auto scanner = tree().scanner();
    scanner->refresh(tree().now);
    int64_t appended = 0, read = 0;
    for (auto _ : state) {
        // Appending is paused out of the timing; only the refresh below is measured.
        state.PauseTiming();
        appended = 0;
        // The step is a tenth of the file count, so about ten files, spread over the tree, each
        // get at least 100,000 bytes, about 1 MB in all.
        for (size_t file = 0; file < tree().files.size(); file += tree().files.size() / 10) {
            std::string text;
            while (text.size() < 100'000)
                text += tree().generator.claudeUser("/home/dev/src/more") + tree().generator.claudeAssistant("/home/dev/src/more");
            writeFile(tree().files[file], text, true);
            appended += int64_t(text.size());
        }
        state.ResumeTiming();
        // The refresh reports the bytes it read, set against the appended bytes in the counters.
        read = scanner->refresh(tree().now).bytes;
    }
    // The counters keep the last iteration's values.
    state.counters["appended"] = double(appended);
    state.counters["read"] = double(read);
}

// Ten fixed iterations, each appending to the same files, which keep growing through the loop.
BENCHMARK(BM_IncrementalRescan)->Unit(benchmark::kMillisecond)->Iterations(10);


} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // This first tree() call generates the whole tree here, before Google Benchmark starts.
    std::printf("generated %.1f MB in %zu files\n", double(tree().bytes) / 1e6, tree().files.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Wall time is the budget's measure; the processor-time ratio shows what the threads cost.
    compareFullScans(5);
    return 0;
}

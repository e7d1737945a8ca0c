// Reading a generated home of assistant logs (about 200 MB of Claude Code and Codex sessions)
// against the bare cost of reading the same bytes with read(2) in 1 MiB chunks, warm cache; and
// a rescan after about 1 MB was appended, which must read only the appended bytes. The ratios of
// the full scan to the bare read, in wall time and in processor time, are printed last, for the
// scanner's default threads and for one thread.
#include "app/Core/AIUsage/AIUsageScanner.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace orvalis;

namespace {

constexpr int64_t targetBytes = 200'000'000;

class Generator {
public:
    explicit Generator(Date now) : now_(now) {}

    std::string words(size_t bytes)
    {
        static const char* vocabulary[] = {"the", "function", "return", "const", "value", "if", "struct", "let",
                                           "import", "\\\"type\\\"", "test", "error", "files", "render", "=>",
                                           "{", "}", "(", ")", "\\n", "self", "config", "update", "async"};
        std::string text;
        while (text.size() < bytes) {
            text += vocabulary[random_() % std::size(vocabulary)];
            text += ' ';
        }
        return text;
    }

    std::string stamp()
    {
        seconds_ += 1 + random_() % 40;
        const qint64 at = qint64(now_.secondsSince1970) - 6 * 86400 + seconds_ % (6 * 86400);
        return QDateTime::fromSecsSinceEpoch(at, QTimeZone::utc()).toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toStdString();
    }

    std::string claudeAssistant(const std::string& cwd)
    {
        const std::string id = std::to_string(++messages_);
        const bool tool = random_() % 2 == 0;
        const std::string content =
            tool ? R"([{"type":"tool_use","id":"toolu_)" + id + R"(","name":"Edit","input":{"file_path":")" + cwd
                       + R"(/src/app.ts","old_string":")" + words(400 + random_() % 1500) + R"(","new_string":")"
                       + words(400 + random_() % 1500) + R"("}}])"
                 : R"([{"type":"text","text":")" + words(200 + random_() % 2500) + R"("}])";
        return R"({"parentUuid":"a1b2c3d4-0000-4000-8000-)" + id + R"(","isSidechain":false,"userType":"external","cwd":")"
               + cwd + R"(","sessionId":"5e551011-aaaa-4bbb-8ccc-000000000001","version":"2.0.14","gitBranch":"main",)"
               R"("message":{"id":"msg_01)" + id + R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":)"
               + content + R"(,"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":)" + std::to_string(random_() % 50)
               + R"(,"cache_creation_input_tokens":)" + std::to_string(random_() % 5000)
               + R"(,"cache_read_input_tokens":)" + std::to_string(random_() % 90000)
               + R"(,"cache_creation":{"ephemeral_5m_input_tokens":0,"ephemeral_1h_input_tokens":0},"output_tokens":)"
               + std::to_string(random_() % 900) + R"(,"service_tier":"standard"}},"requestId":"req_011)" + id
               + R"(","type":"assistant","uuid":"f0e1d2c3-1111-4222-8333-)" + id + R"(","timestamp":")" + stamp() + "\"}\n";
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
        total_ += 1000 + random_() % 20000;
        return R"({"timestamp":")" + stamp() + R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":)"
               + std::to_string(total_) + R"(,"cached_input_tokens":1000,"output_tokens":500,"reasoning_output_tokens":64,"total_tokens":)"
               + std::to_string(total_) + R"(},"last_token_usage":{"input_tokens":9000,"cached_input_tokens":8000,"output_tokens":300,)"
               R"("reasoning_output_tokens":64,"total_tokens":9300},"model_context_window":272000},"rate_limits":{"primary":{"used_percent":12.0,)"
               R"("window_minutes":300,"resets_at":1900000000},"secondary":{"used_percent":40.0,"window_minutes":10080,"resets_at":1900500000},"plan_type":"plus"}}})"
               "\n";
    }

    std::string codexTurn(const std::string& cwd)
    {
        return R"({"timestamp":")" + stamp() + R"(","type":"turn_context","payload":{"cwd":")" + cwd
               + R"(","approval_policy":"on-request","sandbox_policy":{"mode":"workspace-write"},"model":"gpt-5-codex","effort":"medium","summary":"auto"}})"
               "\n";
    }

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
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes.data(), qint64(bytes.size()));
}

struct Tree {
    QTemporaryDir dir;
    QString claudeRoot = dir.filePath("home/.claude/projects");
    QString codexRoot = dir.filePath("home/.codex/sessions");
    Date now = Date::fromSecondsSince1970(double(QDateTime::currentSecsSinceEpoch()));
    Generator generator{now};
    std::vector<QString> files;
    int64_t bytes = 0;

    Tree()
    {
        int64_t written = 0;
        for (int file = 0; written < targetBytes; ++file) {
            std::string text;
            QString path;
            const std::string cwd = "/home/dev/src/project-" + std::to_string(file % 40);
            if (file % 5 == 4) {
                path = codexRoot + QStringLiteral("/2026/12/%1/rollout-%2.jsonl").arg(1 + file % 28, 2, 10, QChar('0')).arg(file);
                text += generator.codexTurn(cwd);
                while (text.size() < 400'000) {
                    text += generator.codexItem();
                    if (generator.next() % 3 == 0) text += generator.codexTokens();
                    if (generator.next() % 20 == 0) text += generator.codexTurn(cwd);
                }
            } else {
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
    static Tree instance;
    return instance;
}

void BM_ReadBaseline(benchmark::State& state)
{
    std::vector<char> buffer(size_t(1) << 20);
    for (auto _ : state) {
        int64_t total = 0;
        for (const QString& path : tree().files) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            for (ssize_t count; (count = ::read(fd, buffer.data(), buffer.size())) > 0;) total += count;
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * tree().bytes);
}

// The argument is the number of threads that may decode files, 0 for the scanner's default.
void BM_FullScan(benchmark::State& state)
{
    int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tree().removeCache();
        auto scanner = tree().scanner();
        if (state.range(0) > 0) scanner->setDecodingThreads(int(state.range(0)));
        state.ResumeTiming();
        const AIScanStats stats = scanner->refresh(tree().now);
        state.PauseTiming();
        records = stats.records;
        scanner.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = double(records);
    state.SetBytesProcessed(state.iterations() * tree().bytes);
}

void BM_IncrementalRescan(benchmark::State& state)
{
    tree().removeCache();
    auto scanner = tree().scanner();
    scanner->refresh(tree().now);
    int64_t appended = 0, read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        appended = 0;
        for (size_t file = 0; file < tree().files.size(); file += tree().files.size() / 10) {
            std::string text;
            while (text.size() < 100'000)
                text += tree().generator.claudeUser("/home/dev/src/more") + tree().generator.claudeAssistant("/home/dev/src/more");
            writeFile(tree().files[file], text, true);
            appended += int64_t(text.size());
        }
        state.ResumeTiming();
        read = scanner->refresh(tree().now).bytes;
    }
    state.counters["appended"] = double(appended);
    state.counters["read"] = double(read);
}

// Processor time of the whole process, so a scan on several threads shows all it costs.
BENCHMARK(BM_ReadBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FullScan)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime()->Arg(0)->Arg(1);
BENCHMARK(BM_IncrementalRescan)->Unit(benchmark::kMillisecond)->Iterations(10);


} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("generated %.1f MB in %zu files\n", double(tree().bytes) / 1e6, tree().files.size());
    benchmark::Initialize(&argc, argv);
    orvalis::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Wall time is the budget's measure; the processor-time ratio shows what the threads cost.
    const std::string baselineName = "BM_ReadBaseline/min_time:2.000/process_time/real_time";
    const double baseline = reporter.times[baselineName];
    const double baselineCpu = reporter.cpuTimes[baselineName];
    for (const auto& [name, label] : {std::pair{"BM_FullScan/0/min_time:2.000/process_time/real_time", "full scan"},
                                      std::pair{"BM_FullScan/1/min_time:2.000/process_time/real_time", "full scan on one thread"}}) {
        const double scan = reporter.times[name];
        const double scanCpu = reporter.cpuTimes[name];
        if (baseline > 0 && scan > 0 && baselineCpu > 0)
            std::printf("%s %.1f ms (%.0f MB/s), read(2) %.1f ms (%.0f MB/s), ratio %.2f (budget 3.00);"
                        " processor time %.1f ms vs %.1f ms, ratio %.2f\n",
                        label, scan, double(tree().bytes) / 1e3 / scan, baseline, double(tree().bytes) / 1e3 / baseline,
                        scan / baseline, scanCpu, baselineCpu, scanCpu / baselineCpu);
    }
    return 0;
}

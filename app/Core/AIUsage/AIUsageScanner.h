#pragma once

#include "app/Core/AIUsage/AIUsageCache.h"
#include "app/Core/AIUsage/AIUsageRecords.h"
#include "app/Core/AIUsage/AIUsageSummary.h"
#include "platform/runtime/Date.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvalis {

class AIUsageLogDecoder;
struct AIUsageLogFile;

// Counts the tokens of the coding assistants from their own JSON Lines logs, incrementally:
// per file it keeps the offset up to which it consumed whole lines, reads only the bytes after
// it, decodes only the lines that carry the byte needles of a usage record, and adds what it
// finds to per-day totals in the cache. A partly written last line is left for the next scan.
// A scan of many bytes decodes files on a few threads at once; what they found is applied on the
// calling thread in the order of a scan on one thread, with the same result. Used from one
// queue only.
class AIUsageScanner {
public:
    // Bytes the JSON parser may read past the end of a line; every line buffer keeps them.
    static constexpr size_t linePadding = 64;
    // Lines longer than this never grow the carry-over further: the rest of such a line is
    // skipped up to its line feed.
    static constexpr int64_t maximumLineBytes = int64_t(64) << 20;
    // Lines longer than this are not decoded, which bounds the parser's memory.
    static constexpr size_t maximumDecodedLineBytes = size_t(8) << 20;

    AIUsageScanner(const QString& cacheURL, const QString& claudeRoot, const QString& codexRoot,
                   const QTimeZone& zone = QTimeZone::systemTimeZone(), const QString& home = defaultHome(),
                   int busyTimeoutMs = 5000);
    ~AIUsageScanner();
    AIUsageScanner(const AIUsageScanner&) = delete;
    AIUsageScanner& operator=(const AIUsageScanner&) = delete;

    static QString defaultCacheURL() { return AIUsageCache::defaultURL(); }
    static QString defaultHome();
    static QString defaultClaudeRoot(); // ~/.claude/projects
    static QString defaultCodexRoot();  // ~/.codex/sessions

    // Files are decoded on at most this many threads, the calling one included (at least 1).
    // By default as many as the processor runs, up to 4.
    void setDecodingThreads(int threads);

    // One scan of both folders. A scan the cache cannot store counts nothing and leaves every
    // offset where it was, so the next scan reads the same bytes; one that finds the cache
    // unusable replaces it and reads every log again.
    AIScanStats refresh(Date now);
    // The priced rows of the last `days` days with the latest plan limits.
    AIUsageSummary summary(int days, Date now) { return cache_.summary(days, now); }

    // The project a working folder names; without one, the last dash-separated piece of a log
    // folder's name.
    static QString projectName(const std::optional<QString>& cwd, const QString& folder, const QString& home);
    // "2025-03-01T23:30:00.123Z" or "2025-03-01T18:30:00-05:00" to the second, a time without a
    // zone read as UTC; absent unless its first 19 bytes hold digits at the digit positions and a
    // real calendar time, and a signed offset after them is a real one.
    static std::optional<Date> date(std::optional<std::string_view> timestamp);
    // The model name without a bracketed suffix or a trailing "-YYYYMMDD".
    static QString normalizedModel(std::string_view model);

private:
    using FileState = AIUsageCache::FileState;
    struct Job;

    // One pass over both folders, adding its decoding threads' processor time.
    AIScanStats scan(Date now, double& workerCpuSeconds);
    // Counts a file's decoded lines into the cache; the number of records.
    int64_t apply(const AIUsageLogFile& file, FileState& state);
    // The local day of a time, "yyyy-MM-dd".
    std::optional<QString> day(Date moment);

    AIUsageCache cache_;
    QString claudeRoot_;
    QString codexRoot_;
    QString home_;
    QTimeZone zone_;
    int decodingThreads_;
    QHash<int64_t, QString> dayCache_; // day text by quarter hour since 1970
    std::optional<std::pair<int64_t, QString>> lastDay_; // the last of them looked up
    std::unique_ptr<AIUsageLogDecoder> decoder_; // the calling thread's
};

} // namespace orvalis

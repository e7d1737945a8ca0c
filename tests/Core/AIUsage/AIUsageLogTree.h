/*
 * Builds JSONL lines in the two assistants' shapes and a temporary home for them, so scanner tests
 * can write logs, open an AIUsageScanner on them and read the totals back. LogTree's fields derive
 * from one another in declaration order (the paths from dir, stamp from now), so that order must
 * stay. Each scanner() call builds a new scanner on the same cachePath, so a later scanner resumes
 * from what an earlier one stored.
 */
#pragma once

// Log lines shaped like the assistants' own and a temporary home to put them in.
#include "app/Core/AIUsage/AIUsageScanner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace orvalis::test {

// "2026-03-10T12:00:00.000Z"
inline std::string isoTimestamp(Date date)
{
    // The cast to qint64 drops any fraction of a second, so the milliseconds always print as 000.
    return QDateTime::fromSecsSinceEpoch(qint64(date.secondsSince1970), QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
}

// Its defaults make one record of input 10, output 5, cache write 100 and cache read 1000; tests
// change single fields with designated initializers.
struct ClaudeLine {
    // Together with requestId it tells messages apart: the same pair in two files counts once, and
    // a new value in either counts again.
    std::string id = "msg_01";
    std::string requestId = "req_01";
    std::string model = "claude-sonnet-4-5-20250929";
    std::string timestamp;
    std::string cwd = "/home/u/dev/shop";
    // Spliced between the usage braces, so a replacement must be a bare comma-separated member
    // list.
    std::string usage = R"("input_tokens":10,"cache_creation_input_tokens":100,"cache_read_input_tokens":1000,)"
                        R"("cache_creation":{"ephemeral_5m_input_tokens":60,"ephemeral_1h_input_tokens":40},)"
                        R"("output_tokens":5)";
    std::string text = "Done.";

    // Fields go in unescaped, so none may hold a quote or backslash if the line is to stay valid
    // JSON.
    std::string json() const
    {
        return R"({"parentUuid":"p1","isSidechain":false,"cwd":")" + cwd + R"(","sessionId":"s1","message":{"id":")" + id
               + R"(","type":"message","role":"assistant","model":")" + model
               + R"(","content":[{"type":"text","text":")" + text + R"("}],"usage":{)" + usage + R"(}},"requestId":")"
               + requestId + R"(","type":"assistant","uuid":"u1","timestamp":")" + timestamp + R"("})";
    }
};

// Holds no usage and so makes no record; tests pad files with it, its length being the text's plus
// a fixed overhead.
inline std::string claudeUserLine(const std::string& text)
{
    return R"({"parentUuid":"p0","cwd":"/home/u/dev/shop","type":"user","message":{"role":"user","content":[)"
           R"({"type":"tool_result","tool_use_id":"t1","content":")" + text + R"("}]},"uuid":"u0"})";
}

inline std::string codexSessionMeta(const std::string& timestamp, const std::string& id)
{
    return R"({"timestamp":")" + timestamp + R"(","type":"session_meta","payload":{"id":")" + id + R"(","timestamp":")"
           + timestamp + R"(","cwd":"/home/u/dev/shop","originator":"cli","instructions":"Be brief.","git":{"branch":"main"}}})";
}

inline std::string codexTurnContext(const std::string& timestamp, const std::string& model, const std::string& cwd)
{
    return R"({"timestamp":")" + timestamp + R"(","type":"turn_context","payload":{"cwd":")" + cwd
           + R"(","approval_policy":"on-request","model":")" + model + R"("}})";
}

// last holds the event's own usage members without braces; rateLimits is raw JSON and defaults to
// null.
inline std::string codexTokenCount(const std::string& timestamp, int64_t total, const std::string& last,
                                   const std::string& rateLimits = "null")
{
    return R"({"timestamp":")" + timestamp + R"(","type":"event_msg","payload":{"type":"token_count","info":{)"
           R"("total_token_usage":{"input_tokens":1,"output_tokens":1,"total_tokens":)" + std::to_string(total)
           + R"(},"last_token_usage":{)" + last + R"(}},"rate_limits":)" + rateLimits + "}}";
}

// A home with the two log folders and the cache beside them.
struct LogTree {
    QTemporaryDir dir;
    QString claudeRoot = dir.filePath("home/.claude/projects");
    QString codexRoot = dir.filePath("home/.codex/sessions");
    QString cachePath = dir.filePath("data/ai-usage.sqlite");
    Date now = Date::fromSecondsSince1970(double(QDateTime::currentSecsSinceEpoch()));
    std::string stamp = isoTimestamp(now);

    // The cache's data folder is not made here.
    LogTree()
    {
        QDir().mkpath(claudeRoot);
        QDir().mkpath(codexRoot);
    }

    std::unique_ptr<AIUsageScanner> scanner(const QTimeZone& zone = QTimeZone::utc(), int busyTimeoutMs = 5000) const
    {
        return std::make_unique<AIUsageScanner>(cachePath, claudeRoot, codexRoot, zone, dir.filePath("home"),
                                                busyTimeoutMs);
    }

    static void write(const QString& path, const std::string& bytes, bool append = false)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes.data(), qint64(bytes.size()));
    }

    QString claude(const QString& relative) const { return claudeRoot + u'/' + relative; }
    QString codex(const QString& relative) const { return codexRoot + u'/' + relative; }
};

// Every token of every row the cache holds.
inline AITokens allTokens(AIUsageScanner& scanner, Date now)
{
    // A 100,000-day window from the distant past takes in every stored row.
    return scanner.summary(100'000, now).tokens(Date::distantPast());
}

} // namespace orvalis::test

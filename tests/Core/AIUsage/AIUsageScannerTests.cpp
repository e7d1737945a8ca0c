/*
 * Checks AIUsageScanner from log files to summary: which files it reads, how it resumes from
 * stored offsets, how lines split across reads, how repeated messages and totals are dropped, and
 * how models, days, counts, timestamps, project names and codex limits are parsed. Each test
 * builds its own LogTree, so its logs and cache start empty. Dropping a scanner and opening
 * another on the same cache checks what the cache keeps between runs.
 */
#include "AIUsageLogTree.h"

#include "app/Core/History/SqliteDatabase.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvalis {
namespace {

using test::ClaudeLine;
using test::LogTree;

const AITokens oneClaudeLine{10, 5, 100, 1000};

TEST(AIUsageScanner, ReadsOnlyJsonlRegularFilesOfBothTreesAndNeverALinkOrAFifo)
{
    LogTree tree;
    const std::string line = ClaudeLine{.timestamp = tree.stamp}.json() + "\n";
    LogTree::write(tree.claude("-home-u-dev-shop/s1.jsonl"), line);
    LogTree::write(tree.claude("-home-u-dev-shop/subagents/a1.jsonl"), ClaudeLine{.id = "msg_02", .timestamp = tree.stamp}.json() + "\n");
    LogTree::write(tree.claude("-home-u-dev-shop/upper.JSONL"), ClaudeLine{.id = "msg_03", .timestamp = tree.stamp}.json() + "\n");
    LogTree::write(tree.claude("-home-u-dev-shop/plain.json"), ClaudeLine{.id = "msg_04", .timestamp = tree.stamp}.json() + "\n");
    const QString outside = tree.dir.filePath("outside.jsonl");
    LogTree::write(outside, ClaudeLine{.id = "msg_05", .timestamp = tree.stamp}.json() + "\n");
    // A link to a log outside both roots; following it would add msg_05 as a fourth record.
    ASSERT_TRUE(QFile::link(outside, tree.claude("-home-u-dev-shop/link.jsonl")));
    // A folder link to an ancestor of the claude root, a cycle that a walker following links would
    // never leave.
    ASSERT_TRUE(QFile::link(tree.dir.filePath("home/.claude"), tree.claude("loop")));
    // Opening a FIFO for reading blocks until a writer appears, so it must be passed over before
    // any open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.claude("-home-u-dev-shop/x.jsonl")).constData(), 0600), 0);
    LogTree::write(tree.codex("2026/03/10/rollout-1.jsonl"),
                   test::codexTurnContext(tree.stamp, "gpt-5-codex", "/home/u/dev/shop") + "\n"
                       + test::codexTokenCount(tree.stamp, 300, R"("input_tokens":200,"output_tokens":100)") + "\n");

    auto scanner = tree.scanner();
    const AIScanStats stats = scanner->refresh(tree.now);
    EXPECT_EQ(stats.files, 3);
    EXPECT_EQ(stats.records, 3);
    const AIUsageSummary summary = scanner->summary(30, tree.now);
    ASSERT_EQ(summary.rows.size(), 2);
    const auto claude = summary.rowsSince(Date{}, AITool::claude);
    ASSERT_EQ(claude.size(), 1);
    EXPECT_EQ(claude[0].model, "claude-sonnet-4-5");
    EXPECT_EQ(claude[0].project, "shop");
    // s1 and a1 share project and model, so their usages sum in one row: 10 + 10 input, 5 + 5
    // output.
    EXPECT_EQ(claude[0].tokens, (AITokens{20, 10, 200, 2000}));
    const auto codex = summary.rowsSince(Date{}, AITool::codex);
    ASSERT_EQ(codex.size(), 1);
    EXPECT_EQ(codex[0].model, "gpt-5-codex");
    // The codex row takes last_token_usage (200 in, 100 out), not the running total of 300.
    EXPECT_EQ(codex[0].tokens, (AITokens{200, 100, 0, 0}));
}

// After the first refresh only bytes past the stored offset are read: the two appended assistant
// lines and one user line, exactly appended.size() bytes.
TEST(AIUsageScanner, RescansReadOnlyAppendedBytesAndCountEachLineOnce)
{
    LogTree tree;
    const QString path = tree.claude("-home-u-dev-shop/s1.jsonl");
    LogTree::write(path, ClaudeLine{.timestamp = tree.stamp}.json() + "\n");
    auto scanner = tree.scanner();
    ASSERT_EQ(scanner->refresh(tree.now).records, 1);

    const std::string appended = ClaudeLine{.id = "msg_02", .timestamp = tree.stamp}.json() + "\n"
                                 + test::claudeUserLine("ok") + "\n"
                                 + ClaudeLine{.id = "msg_03", .timestamp = tree.stamp}.json() + "\n";
    LogTree::write(path, appended, true);
    const AIScanStats second = scanner->refresh(tree.now);
    EXPECT_EQ(second.files, 1);
    EXPECT_EQ(second.bytes, qint64(appended.size()));
    EXPECT_EQ(second.records, 2);

    // Nothing grew, so no file is opened or read; input stays 3 lines × 10 = 30.
    const AIScanStats unchanged = scanner->refresh(tree.now);
    EXPECT_EQ(unchanged.files, 0);
    EXPECT_EQ(unchanged.bytes, 0);
    EXPECT_EQ(test::allTokens(*scanner, tree.now).input, 30);

    // A new scanner on the same cache carries on from the stored offset.
    scanner.reset();
    EXPECT_EQ(tree.scanner()->refresh(tree.now).bytes, 0);
}

// The file is laid out against a 1 MiB chunk so that one assistant line crosses that boundary, one
// spans several reads, and line ends mix LF and CRLF.
TEST(AIUsageScanner, LinesAcrossChunksLongLinesAndCrlfAllCount)
{
    LogTree tree;
    const int64_t chunk = int64_t(1) << 20;
    std::string bytes;
    // Pad with user lines so that the second assistant line straddles the first 1 MiB boundary.
    bytes += ClaudeLine{.id = "msg_a", .timestamp = tree.stamp}.json() + "\r\n";
    const std::string straddling = ClaudeLine{.id = "msg_b", .timestamp = tree.stamp}.json() + "\n";
    const std::string filler = test::claudeUserLine(std::string(1000, 'x')) + "\n";
    while (int64_t(bytes.size() + filler.size() + 2 * straddling.size()) < chunk) bytes += filler;
    // The padding line is its text plus the overhead of claudeUserLine("") plus a line feed, which
    // leaves the file exactly straddling.size() / 2 bytes short of the boundary, as the assertion
    // checks.
    const size_t padding = size_t(chunk) - straddling.size() / 2 - bytes.size() - (test::claudeUserLine("").size() + 1);
    bytes += test::claudeUserLine(std::string(padding, 'z')) + "\n";
    ASSERT_EQ(int64_t(bytes.size()), chunk - int64_t(straddling.size() / 2));
    bytes += straddling;
    // A line of 2.5 MiB spans three reads.
    bytes += ClaudeLine{.id = "msg_d", .timestamp = tree.stamp, .text = std::string(5 * chunk / 2, 'y')}.json() + "\n";
    // Empty lines, bare LF and CRLF, give neither a record nor an error.
    bytes += "\n\r\n";
    bytes += ClaudeLine{.id = "msg_e", .timestamp = tree.stamp}.json() + "\r\n";
    LogTree::write(tree.claude("-home-u-dev-shop/big.jsonl"), bytes);

    auto scanner = tree.scanner();
    const AIScanStats stats = scanner->refresh(tree.now);
    // msg_a, msg_b, msg_d and msg_e give 4 records of input 10 each, 40 in all.
    EXPECT_EQ(stats.records, 4);
    EXPECT_EQ(stats.bytes, int64_t(bytes.size()));
    EXPECT_EQ(test::allTokens(*scanner, tree.now).input, 40);
}

// A codex line cut at byte 40 is not consumed: the offset stays at its start, so the second
// refresh reads all event.size() + 1 bytes of it, not only the appended rest.
TEST(AIUsageScanner, UnterminatedLastLineWaitsAndAShorterFileIsReadAgain)
{
    LogTree tree;
    const QString path = tree.codex("2026/03/10/rollout.jsonl");
    const std::string context = test::codexTurnContext(tree.stamp, "gpt-5-codex", "/home/u/dev/shop") + "\n";
    const std::string event = test::codexTokenCount(tree.stamp, 100, R"("input_tokens":100)");
    LogTree::write(path, context + event.substr(0, 40));
    auto scanner = tree.scanner();
    EXPECT_EQ(scanner->refresh(tree.now).records, 0);
    LogTree::write(path, event.substr(40) + "\n", true);
    const AIScanStats completed = scanner->refresh(tree.now);
    EXPECT_EQ(completed.records, 1);
    EXPECT_EQ(completed.bytes, int64_t(event.size() + 1)); // read again from the line's start

    // The same running total again in the same file counts once; another file counts again.
    LogTree::write(path, event + "\n", true);
    // The running total of 100 matches this file's previous event, so no record follows;
    // other.jsonl has no earlier total, so its event counts.
    EXPECT_EQ(scanner->refresh(tree.now).records, 0);
    LogTree::write(tree.codex("2026/03/10/other.jsonl"), event + "\n");
    EXPECT_EQ(scanner->refresh(tree.now).records, 1);

    // Rewritten shorter than its offset: read from the start, model forgotten.
    LogTree::write(path, event + "\n");
    // The file, now one event long, is shorter than the stored offset (the turn context plus two
    // events), so it is read from byte 0. Without its turn context the model is unknown.
    EXPECT_EQ(scanner->refresh(tree.now).records, 1);
    const AIUsageSummary summary = scanner->summary(30, tree.now);
    QStringList rows;
    for (const AIUsageRow& row : summary.rows) rows.append(row.model + u'/' + row.project + u'=' + QString::number(row.tokens.input));
    rows.sort();
    // An event before any turn context goes to "unknown" in "Home"; the rewritten file keeps its project.
    EXPECT_EQ(rows, (QStringList{"gpt-5-codex/shop=100", "unknown/Home=100", "unknown/shop=100"}));
}

// Both files hold msg_01 with req_01, so the second copy is dropped, while the line differing only
// in requestId counts: 2 records, twice the default usage.
TEST(AIUsageScanner, AMessageLoggedInTwoFilesCountsOnce)
{
    LogTree tree;
    LogTree::write(tree.claude("-a-shop/s1.jsonl"), ClaudeLine{.timestamp = tree.stamp}.json() + "\n");
    LogTree::write(tree.claude("-a-shop/s2.jsonl"), ClaudeLine{.timestamp = tree.stamp}.json() + "\n"
                                                       + ClaudeLine{.requestId = "req_02", .timestamp = tree.stamp}.json() + "\n");
    auto scanner = tree.scanner();
    EXPECT_EQ(scanner->refresh(tree.now).records, 2);
    EXPECT_EQ(test::allTokens(*scanner, tree.now), (AITokens{20, 10, 200, 2000}));
}

// Files decoded on several threads finish out of order; what they count must not.
TEST(AIUsageScanner, ThreadsCountExactlyWhatOneThreadCounts)
{
    LogTree tree;
    const std::string filler = test::claudeUserLine(std::string(4000, 'f')) + "\n";
    // Over 3 MiB of user lines, put before the shared line in the big file and in odd-numbered
    // files, so files of very different sizes are decoded side by side.
    std::string padding;
    while (padding.size() < size_t(3) << 20) padding += filler;
    // QString::arg fills %1 with the used percent and %2 with the plan.
    const std::string limits = R"({"primary":{"used_percent":%1,"window_minutes":300,"resets_at":1900000000},"plan_type":"%2"})";
    const auto limitsOf = [&](int percent, const char* plan) {
        return QString::fromStdString(limits).arg(percent).arg(plan).toStdString();
    };
    // Big and small files log the same message in other folders; only the first in scan order
    // counts, and the line after it, without a folder, takes the project of the line before only
    // when that one counted.
    ClaudeLine shared{.id = "msg_shared", .timestamp = tree.stamp};
    LogTree::write(tree.claude("-a-shop/1-big.jsonl"), padding + shared.json() + "\n");
    // Files 2 to 9 each repeat msg_shared under another cwd and then add a line of their own. Each
    // codex file logs the same total of 100 twice, the first time with limits.
    for (int file = 2; file <= 9; ++file) {
        ClaudeLine again = shared;
        again.cwd = "/home/u/dev/other" + std::to_string(file);
        std::string own = ClaudeLine{.id = "msg_" + std::to_string(file), .timestamp = tree.stamp}.json();
        // Cuts the cwd member and its comma, whose exact text the default cwd fixes, so this line
        // names no folder.
        own.replace(own.find(R"("cwd":)"), std::string(R"("cwd":"/home/u/dev/shop",)").size(), "");
        LogTree::write(tree.claude(QStringLiteral("-a-shop/%1.jsonl").arg(file)),
                       (file % 2 ? padding : std::string()) + again.json() + "\n" + own + "\n");
        // Limits of the same moment in every file: the last file in scan order wins.
        LogTree::write(tree.codex(QStringLiteral("2026/03/10/%1.jsonl").arg(file)),
                       test::codexTurnContext(tree.stamp, "gpt-5-codex", "/home/u/dev/c" + std::to_string(file)) + "\n"
                           + test::codexTokenCount(tree.stamp, 100, R"("input_tokens":100)", limitsOf(file, "p")) + "\n"
                           + test::codexTokenCount(tree.stamp, 100, R"("input_tokens":100)") + "\n");
    }

    // Everything a scan leaves behind, as text.
    const auto scan = [&](int threads, const QString& cache) {
        // Each run has its own cache file, so the two runs share only the logs.
        AIUsageScanner scanner(cache, tree.claudeRoot, tree.codexRoot, QTimeZone::utc(), tree.dir.filePath("home"));
        scanner.setDecodingThreads(threads);
        const AIScanStats stats = scanner.refresh(tree.now);
        const AIUsageSummary summary = scanner.summary(30, tree.now);
        QStringList rows;
        for (const AIUsageRow& row : summary.rows)
            rows.append(QStringLiteral("%1 %2/%3 %4 %5 %6 %7").arg(rawValue(row.tool), row.model, row.project)
                            .arg(row.tokens.input).arg(row.tokens.output).arg(row.tokens.cacheWrite).arg(row.tokens.cacheRead));
        rows.sort();
        const auto limits = summary.codexLimits ? encodeCodexLimits(*summary.codexLimits) : std::nullopt;
        rows.append(limits ? QString::fromUtf8(*limits) : QStringLiteral("no limits"));
        // The third figure is a second refresh's bytes, which must be 0 once the first refresh has
        // consumed everything.
        rows.append(QStringLiteral("%1 records of %2 bytes, then %3 bytes")
                        .arg(stats.records).arg(stats.bytes).arg(scanner.refresh(tree.now).bytes));
        return rows.join(u'\n').toStdString();
    };
    const std::string one = scan(1, tree.dir.filePath("data/one.sqlite"));
    EXPECT_EQ(scan(4, tree.dir.filePath("data/four.sqlite")), one);
    // 17 records: 9 from the claude tree (msg_shared once plus eight own lines) and 8 from the
    // codex tree (in each file the repeated total of 100 counts once).
    EXPECT_NE(one.find("17 records"), std::string::npos) << one;
    EXPECT_NE(one.find("then 0 bytes"), std::string::npos) << one;
    EXPECT_EQ(one.find("no limits"), std::string::npos) << one;
}

// Each case is one line read in a fixed-offset zone. The day is the timestamp's instant, after its
// own offset, moved into that zone: half an hour before midnight UTC falls on the next day at
// +3600 s and on the same day at −5 h. The model loses a bracketed suffix or a trailing
// eight-digit one but keeps a four-digit one. A model without the lowercase claude- prefix, or an
// impossible or incomplete timestamp, gives no record.
TEST(AIUsageScanner, ModelsAndDaysFollowTheirRules)
{
    struct Case {
        const char* model;
        const char* timestamp;
        int offsetSeconds;
        std::optional<const char*> storedModel;
        const char* day;
    };
    const Case cases[] = {
        {"claude-sonnet-4-5-20250929", "2025-03-01T23:30:00.000Z", 3600, "claude-sonnet-4-5", "2025-03-02"},
        {"claude-sonnet-4-5-20250929", "2025-03-01T23:30:00.000Z", -5 * 3600, "claude-sonnet-4-5", "2025-03-01"},
        {"claude-opus-4-5[1m]", "2025-03-01T10:00:00Z", 0, "claude-opus-4-5", "2025-03-01"},
        {"claude-opus-4-5", "2025-03-01T23:00:00-05:00", 0, "claude-opus-4-5", "2025-03-02"},
        {"claude-opus-4-5", "2025-03-02T00:30:00+01:00", 0, "claude-opus-4-5", "2025-03-01"},
        {"claude-haiku-4-5-2025", "2025-03-01T10:00:00Z", 0, "claude-haiku-4-5-2025", "2025-03-01"},
        {"gpt-5-codex", "2025-03-01T10:00:00Z", 0, std::nullopt, ""},
        {"Claude-opus-4-5", "2025-03-01T10:00:00Z", 0, std::nullopt, ""},
        {"claude-opus-4-5", "2025-13-01T10:00:00Z", 0, std::nullopt, ""}, // no thirteenth month
        {"claude-opus-4-5", "2025-02-29T10:00:00Z", 0, std::nullopt, ""},
        {"claude-opus-4-5", "2025-03-0xT10:00:00Z", 0, std::nullopt, ""},
        {"claude-opus-4-5", "2025-03-01T10:00", 0, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        LogTree tree;
        const QTimeZone zone = QTimeZone(c.offsetSeconds);
        LogTree::write(tree.claude("-a-shop/s.jsonl"), ClaudeLine{.model = c.model, .timestamp = c.timestamp}.json() + "\n");
        auto scanner = tree.scanner(zone);
        EXPECT_EQ(scanner->refresh(tree.now).records, c.storedModel ? 1 : 0) << c.model << ' ' << c.timestamp;
        const AIUsageSummary summary = scanner->summary(100'000, tree.now);
        ASSERT_EQ(summary.rows.size(), c.storedModel ? 1 : 0) << c.model << ' ' << c.timestamp;
        if (!c.storedModel) continue;
        EXPECT_EQ(summary.rows[0].model, *c.storedModel);
        // Both sides are the start of a day in the same zone, so they compare alike.
        EXPECT_EQ(summary.rows[0].day, AIUsageCache::dayStart(QString::fromUtf8(c.day), zone));
    }
}

// Counts must be JSON integers within qint64. Fractions, strings, exponent forms and values past
// the largest qint64 drop the whole record, while null and negative counts count as zero.
TEST(AIUsageScanner, OnlyWholeInRangeCountsMakeARecord)
{
    const std::pair<const char*, std::optional<AITokens>> cases[] = {
        {R"("input_tokens":7,"output_tokens":3)", AITokens{7, 3, 0, 0}},
        {R"("input_tokens":1.5,"output_tokens":3)", std::nullopt},
        {R"("input_tokens":"12","output_tokens":3)", std::nullopt},
        {R"("input_tokens":1e30,"output_tokens":3)", std::nullopt},
        {R"("input_tokens":18446744073709551615,"output_tokens":3)", std::nullopt},
        {R"("input_tokens":null,"output_tokens":3)", AITokens{0, 3, 0, 0}},
        // A negative count counts as none; one-hour writes never exceed all writes.
        {R"("input_tokens":-50,"output_tokens":3,"cache_creation_input_tokens":10,"cache_creation":{"ephemeral_1h_input_tokens":99})",
         AITokens{0, 3, 10, 0}},
        {R"("input_tokens":9223372036854775807,"output_tokens":9223372036854775807)",
         AITokens{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 0, 0}},
    };
    for (const auto& [usage, expected] : cases) {
        LogTree tree;
        // Twice, so sums of the largest counts have to saturate.
        LogTree::write(tree.claude("-a-shop/s.jsonl"), ClaudeLine{.id = "msg_1", .timestamp = tree.stamp, .usage = usage}.json() + "\n"
                                                          + ClaudeLine{.id = "msg_2", .timestamp = tree.stamp, .usage = usage}.json() + "\n");
        auto scanner = tree.scanner();
        EXPECT_EQ(scanner->refresh(tree.now).records, expected ? 2 : 0) << usage;
        // Left as constructed when no record is expected. Otherwise it is the expected usage added
        // twice with +=, which for the qint64 maximum must saturate just as the scanner's sum
        // does.
        AITokens doubled;
        if (expected) {
            doubled = *expected;
            doubled += *expected;
        }
        EXPECT_EQ(test::allTokens(*scanner, tree.now), doubled) << usage;
    }
}

// The cached input of 1200 exceeds the input of 1000: input is reported as 0 and the cached tokens
// as cache read, while output stays 50. The secondary window lacks resets_at and is dropped.
TEST(AIUsageScanner, CodexCachedInputAndPlanLimits)
{
    LogTree tree;
    const std::string limits =
        R"({"primary":{"used_percent":42.5,"window_minutes":300,"resets_at":1900000000},)"
        R"("secondary":{"used_percent":80,"window_minutes":10080},"plan_type":"plus"})";
    LogTree::write(tree.codex("2026/03/10/r.jsonl"),
                   test::codexTurnContext(tree.stamp, "gpt-5-codex", "/home/u/dev/shop") + "\n"
                       + test::codexTokenCount(tree.stamp, 1250, R"("input_tokens":1000,"cached_input_tokens":1200,"output_tokens":50)", limits)
                       + "\n");
    auto scanner = tree.scanner();
    EXPECT_EQ(scanner->refresh(tree.now).records, 1);
    const AIUsageSummary summary = scanner->summary(30, tree.now);
    EXPECT_EQ(summary.tokens(Date{}), (AITokens{0, 50, 0, 1200}));
    ASSERT_TRUE(summary.codexLimits);
    EXPECT_EQ(summary.codexLimits->plan, "plus");
    // The limits carry the date of the event that logged them.
    EXPECT_EQ(summary.codexLimits->date, AIUsageScanner::date(tree.stamp));
    EXPECT_EQ(summary.codexLimits->primary, (AIPlanLimit{42.5, 300, Date::fromSecondsSince1970(1'900'000'000)}));
    EXPECT_EQ(summary.codexLimits->secondary, std::nullopt); // no reset time
    // The limits live in the cache for the next run.
    scanner.reset();
    // A fresh scanner's summary, taken with no refresh, returns the same limits from the cache.
    EXPECT_EQ(tree.scanner()->summary(30, tree.now).codexLimits, summary.codexLimits);
}

// A line nested 100,000 arrays deep must be rejected without exhausting the stack, and the default
// line after it must still count: one record.
TEST(AIUsageScanner, DeeplyNestedLineGivesNoRecordAndNoCrash)
{
    LogTree tree;
    const int depth = 100'000;
    std::string nested = R"({"type":"assistant","usage":{},"message":{"id":"msg_x","model":"claude-opus-4-5","usage":)";
    nested += std::string(depth, '[') + std::string(depth, ']') + "}}\n";
    LogTree::write(tree.claude("-a-shop/deep.jsonl"), nested + ClaudeLine{.timestamp = tree.stamp}.json() + "\n");
    auto scanner = tree.scanner();
    EXPECT_EQ(scanner->refresh(tree.now).records, 1);
}

// Results are UTC seconds. A missing zone means UTC, a Z before an offset wins, and any fraction
// is dropped. Offsets may be ±HH:MM, ±HHMM or ±HH. For example, 23:00 at +05:30 is 17:30 UTC,
// 21600 s before the first case's 23:30 UTC: 1740871800 − 21600 = 1740850200.
TEST(AIUsageScanner, TimestampsNeedDigitsAndARealTime)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2025-03-01T23:30:00.000Z", 1740871800},
        {"2025-03-01T23:30:00", 1740871800},
        {"2024-02-29T00:00:00+05:00", 1709146800},
        {"2025-03-01T23:00:00-05:00", 1740888000},
        {"2025-03-01T23:00:00.250-0500", 1740888000},
        {"2025-03-01T23:00:00+05", 1740852000},
        {"2025-03-01T23:00:00.5+05:30", 1740850200},
        {"2025-03-01T23:30:00Z+05:00", 1740871800}, // the offset of a time already in UTC is none
        {"2025-03-01T23:00:00+24:00", std::nullopt},
        {"2025-03-01T23:00:00+05:60", std::nullopt},
        {"2025-03-01T23:00:00+05:3", std::nullopt},
        {"2025-03-01T23:00:00+053000", std::nullopt},
        {"2025-03-01T23:00:00-", std::nullopt},
        {"1970-01-01T00:00:00Z", 0},
        {"2025-03-01T23:30:0", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T23:60:00Z", std::nullopt},
        {"2025-00-01T23:30:00Z", std::nullopt},
        {"2025-04-31T23:30:00Z", std::nullopt},
        {"2025-03-01T2 :30:00Z", std::nullopt},
        {"2O25-03-01T23:30:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        const auto date = AIUsageScanner::date(std::string_view(text));
        EXPECT_EQ(date ? std::optional<double>(date->secondsSince1970) : std::nullopt, seconds) << text;
    }
    // The parser also takes an optional string; an absent one gives no date.
    EXPECT_EQ(AIUsageScanner::date(std::nullopt), std::nullopt);
}

// With a cwd, the project is its last folder, except inside .claude/worktrees, where it is the
// folder above, and under a worktrees folder, where it is the worktree's own name. Home itself and
// / give Home. An absent or empty cwd falls back to the log folder's last dash-separated part, so
// -home-u-dev-my-app gives app, and a folder of dashes only gives Home.
TEST(AIUsageScanner, ProjectNames)
{
    const QString home = QStringLiteral("/home/u");
    const std::tuple<std::optional<QString>, QString, QString> cases[] = {
        {"/home/u/dev/shop", "", "shop"},
        {"/home/u/dev/shop/.claude/worktrees/fix-login", "", "shop"},
        {"/home/u/dev/worktrees/fix-login/src", "", "fix-login"},
        {"/home/u/dev/worktrees", "", "worktrees"},
        {"/home/u", "", "Home"},
        {"/home/u/", "", "Home"},
        {"/", "", "Home"},
        {std::nullopt, "-home-u-dev-shop", "shop"},
        {"", "-home-u-dev-my-app", "app"},
        {std::nullopt, "---", "Home"},
    };
    for (const auto& [cwd, folder, expected] : cases)
        EXPECT_EQ(AIUsageScanner::projectName(cwd, folder, home), expected) << cwd.value_or("-").toStdString();
}

// A 50 ms busy timeout makes the refresh under the other connection's exclusive lock give up
// quickly. It reads nothing and keeps its offset, so after COMMIT both appended lines are read
// from one file.
TEST(AIUsageScanner, ALockedCacheCountsNothingUntilItIsFree)
{
    LogTree tree;
    const QString path = tree.claude("-a-shop/s.jsonl");
    LogTree::write(path, ClaudeLine{.timestamp = tree.stamp}.json() + "\n");
    auto scanner = tree.scanner(QTimeZone::utc(), 50);
    ASSERT_EQ(scanner->refresh(tree.now).records, 1);
    LogTree::write(path, ClaudeLine{.id = "msg_02", .timestamp = tree.stamp}.json() + "\n"
                             + ClaudeLine{.id = "msg_03", .timestamp = tree.stamp}.json() + "\n", true);

    SqliteDatabase other;
    ASSERT_TRUE(other.open(tree.cachePath, 50));
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    EXPECT_EQ(scanner->refresh(tree.now).records, 0);
    ASSERT_TRUE(other.exec("COMMIT"));

    const AIScanStats released = scanner->refresh(tree.now);
    EXPECT_EQ(released.records, 2);
    EXPECT_EQ(released.files, 1);
    EXPECT_EQ(scanner->refresh(tree.now).bytes, 0);
    EXPECT_EQ(test::allTokens(*scanner, tree.now).input, 30);
}

// The file was just written; seen from 31 days later it is old and is skipped. The skip stores
// nothing that stops a refresh at tree.now, where the file is recent, from reading it.
TEST(AIUsageScanner, OldUnseenFilesAreSkippedUntilTheyChange)
{
    LogTree tree;
    const QString path = tree.claude("-a-shop/old.jsonl");
    LogTree::write(path, ClaudeLine{.timestamp = tree.stamp}.json() + "\n");
    auto scanner = tree.scanner();
    // Seen from 31 days on, the file is older than 30 days.
    const Date later = tree.now.addingSeconds(31 * 86400.0);
    EXPECT_EQ(scanner->refresh(later).files, 0);
    EXPECT_EQ(scanner->refresh(tree.now).files, 1);
}

} // namespace
} // namespace orvalis

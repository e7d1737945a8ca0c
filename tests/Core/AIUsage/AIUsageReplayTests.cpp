// Lines the assistants write more than once: a reply's usage while it streams, a resumed session
// replaying messages in a new file, a forked Codex session replaying its parent's events. Each
// fixture's stored totals must be the logs' final totals.
#include "AIUsageLogTree.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

using test::ClaudeLine;
using test::LogTree;

std::string claudeUsage(int output)
{
    return R"("input_tokens":10,"cache_creation_input_tokens":100,"cache_read_input_tokens":1000,"output_tokens":)"
           + std::to_string(output);
}

std::string streamed(const LogTree& tree, const std::string& id, int output)
{
    return ClaudeLine{.id = id, .timestamp = tree.stamp, .usage = claudeUsage(output)}.json() + "\n";
}

// Lines appended to a log before a scan, and what the scan must find.
struct Step {
    const char* what;
    QString file;
    std::string lines;
    int64_t records;
    AITokens totals; // the logs' final totals so far
};

void play(AIUsageScanner& scanner, const LogTree& tree, std::initializer_list<Step> steps)
{
    for (const Step& step : steps) {
        LogTree::write(step.file, step.lines, true);
        EXPECT_EQ(scanner.refresh(tree.now).records, step.records) << step.what;
        EXPECT_EQ(test::allTokens(scanner, tree.now), step.totals) << step.what;
    }
}

TEST(AIUsageReplay, AStreamedReplyCountsItsFinalUsageOnceAcrossScansAndAResumedSession)
{
    LogTree tree;
    const QString session = tree.claude("-a-shop/s1.jsonl");
    auto scanner = tree.scanner();
    play(*scanner, tree, {
        {"the first two lines of a reply", session, streamed(tree, "msg_01", 1) + streamed(tree, "msg_01", 50), 2,
         {10, 50, 100, 1000}},
        // The reply's last line comes after a scan; a user line between changes nothing.
        {"its last line", session, test::claudeUserLine("ok") + "\n" + streamed(tree, "msg_01", 700), 1,
         {10, 700, 100, 1000}},
        // Resumed in a new file, the session replays the reply (an early line of it too) and goes
        // on with a reply of its own, streamed within one scan.
        {"a resumed session", tree.claude("-a-shop/s2.jsonl"),
         streamed(tree, "msg_01", 50) + streamed(tree, "msg_01", 700) + streamed(tree, "msg_02", 1)
             + streamed(tree, "msg_02", 30),
         2, {20, 730, 200, 2000}},
        {"the resumed session again", tree.claude("-a-shop/s2.jsonl"), streamed(tree, "msg_02", 30), 0,
         {20, 730, 200, 2000}},
    });
    // What each message was counted with is stored: a new reader on the same cache carries on.
    scanner.reset();
    scanner = tree.scanner();
    LogTree::write(session, streamed(tree, "msg_01", 700) + streamed(tree, "msg_01", 720), true);
    EXPECT_EQ(scanner->refresh(tree.now).records, 1);
    EXPECT_EQ(test::allTokens(*scanner, tree.now), (AITokens{20, 750, 200, 2000}));
}

TEST(AIUsageReplay, AForkedCodexSessionCountsOnlyTheEventsAboveItsSessionsTotal)
{
    LogTree tree;
    const auto tokens = [&](int64_t total, int64_t last) {
        return test::codexTokenCount(tree.stamp, total, R"("input_tokens":)" + std::to_string(last)) + "\n";
    };
    const std::string context = test::codexTurnContext(tree.stamp, "gpt-5-codex", "/home/u/dev/shop") + "\n";
    const std::string parentEvents = tokens(100, 100) + tokens(250, 150) + tokens(400, 150);
    auto scanner = tree.scanner();
    // Every event counts only input tokens.
    play(*scanner, tree, {
        {"the parent session", tree.codex("2026/03/09/rollout-parent.jsonl"),
         test::codexSessionMeta(tree.stamp, "s-parent") + "\n" + context + parentEvents, 3, {400}},
        // The fork replays the parent's events into its own file, then goes on.
        {"a fork of it", tree.codex("2026/03/10/rollout-fork.jsonl"),
         test::codexSessionMeta(tree.stamp, "s-parent") + "\n" + context + parentEvents + tokens(520, 120), 1, {520}},
        // A sub-agent logs its parent's meta and events after its own meta; another session's
        // totals are its own.
        {"a sub-agent and another session", tree.codex("2026/03/10/rollout-agent.jsonl"),
         test::codexSessionMeta(tree.stamp, "s-agent") + "\n" + test::codexSessionMeta(tree.stamp, "s-parent") + "\n"
             + context + parentEvents + test::codexSessionMeta(tree.stamp, "s-other") + "\n" + tokens(100, 100),
         1, {620}},
        {"the parent going on", tree.codex("2026/03/09/rollout-parent.jsonl"), tokens(560, 160), 1, {780}},
    });
    // The session totals are stored: a new reader does not count a replay again.
    scanner.reset();
    scanner = tree.scanner();
    LogTree::write(tree.codex("2026/03/11/rollout-fork2.jsonl"),
                   test::codexSessionMeta(tree.stamp, "s-parent") + "\n" + parentEvents + tokens(560, 160));
    EXPECT_EQ(scanner->refresh(tree.now).records, 0);
    EXPECT_EQ(test::allTokens(*scanner, tree.now).input, 780);
}

} // namespace
} // namespace orvalis

#pragma once

#include "app/Core/AIUsage/AIUsageCache.h"
#include "app/Core/AIUsage/AIUsageRecords.h"
#include "platform/runtime/Date.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvalis {

namespace NeedleSearch {
class NeedleSet;
struct LineScan;
}

// What one usage line of a log says, read from the line alone. Whatever depends on other lines
// or other files (what a message or session was counted with before, the file's session, model
// and project, the local day, the latest plan limits) is left to the scanner, which applies the
// lines of each file in order.
struct AIUsageLogLine {
    enum class Kind : uint8_t { claudeMessage, codexSession, codexTurn, codexTokens };

    // Claude Code lines are kept only when they hold a whole usage record of a Claude model
    // with a valid timestamp.
    Kind kind = Kind::claudeMessage;
    // Claude Code: the hash of the message's key.
    std::optional<int64_t> messageKey;
    std::optional<Date> moment;     // the line's timestamp, when it is a real time
    std::optional<QString> model;   // Claude Code: as stored; Codex turn: as logged
    std::optional<QString> project; // the project of the line's working folder
    QString session;                // Codex session meta: the session's id
    // Codex tokens: the running total, when the line carries one with its last usage.
    std::optional<int64_t> total;
    // Codex tokens: the plan limits, when the line carries them and a real timestamp.
    std::optional<AICodexLimits> limits;
    AIUsageCache::Counts counts;
};

// The usage lines of a file from some offset on, and where its last whole line ended.
struct AIUsageLogFile {
    std::vector<AIUsageLogLine> lines;
    int64_t offset = 0;
};

// Reads one log file from an offset in 1 MiB positional reads, finds its lines with the needle
// search and decodes the selected ones. Touches nothing but the file and its own buffers, so
// several decoders can run on different threads.
class AIUsageLogDecoder {
public:
    explicit AIUsageLogDecoder(QString home);
    ~AIUsageLogDecoder();
    AIUsageLogDecoder(const AIUsageLogDecoder&) = delete;
    AIUsageLogDecoder& operator=(const AIUsageLogDecoder&) = delete;

    // The usage lines of the whole lines after `offset`. A file that cannot be opened as a
    // regular file gives none and keeps its offset.
    AIUsageLogFile decode(const QString& path, int64_t offset, AITool tool);

private:
    struct Parser;
    class LineBuffer;

    // The needles whose first places in a line the tool's line handler reads.
    static const NeedleSearch::NeedleSet& needles(AITool tool);

    void decodeLine(std::string_view line, const NeedleSearch::LineScan& scan, AITool tool, AIUsageLogFile& file);
    void claudeLine(std::string_view line, const NeedleSearch::LineScan& scan, AIUsageLogFile& file);
    // Fills in the record of an assistant message; false when the line holds none.
    bool claudeRecord(std::string_view line, AIUsageLogLine& decoded);
    void codexLine(std::string_view line, const NeedleSearch::LineScan& scan, AIUsageLogFile& file);
    void codexSessionLine(std::string_view line, AIUsageLogFile& file);
    QString cachedProjectName(std::string_view cwd);

    QString home_;
    std::optional<std::pair<std::string, QString>> lastProject_; // working folder → project
    std::optional<std::pair<std::string, QString>> lastModel_;   // model as logged → as stored
    std::string messageKey_; // reused for every message key, so keys cost no allocation
    std::unique_ptr<Parser> parser_;
    std::unique_ptr<char[]> chunk_; // the read buffer, reused by every file
};

} // namespace orvalis

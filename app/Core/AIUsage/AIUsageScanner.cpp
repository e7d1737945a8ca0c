#include "app/Core/AIUsage/AIUsageScanner.h"

#include "app/Core/AIUsage/NeedleSearch.h"
#include "Helper/Shared/Base/Numeric.h"
#include "platform/LogFiles.h"
#include "platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <memory>

namespace orvalis {

namespace {

constexpr int64_t chunkBytes = int64_t(1) << 20;
constexpr double unseenFileHorizon = 2'592'000; // 30 days
const QString logExtension = QStringLiteral("jsonl");

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int64_t year, int64_t month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

QString lastDashPiece(const QString& folder)
{
    const QStringList pieces = folder.split(u'-', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("Home") : pieces.last();
}

} // namespace

// A line not yet ended by a line feed, kept between reads, with room behind it for the
// parser's padding.
class AIUsageScanner::LineBuffer {
public:
    size_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    std::string_view view() const { return {data_.get(), size_}; }

    void append(const char* bytes, size_t count)
    {
        if (size_ + count + linePadding > capacity_) {
            const size_t capacity = std::max(2 * capacity_, size_ + count + linePadding);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (size_) std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        std::memcpy(data_.get() + size_, bytes, count);
        size_ += count;
    }
    // Forgets the bytes; a large buffer is given back.
    void clear()
    {
        size_ = 0;
        if (capacity_ > size_t(4 * chunkBytes)) {
            data_.reset();
            capacity_ = 0;
        }
    }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

QString AIUsageScanner::defaultHome()
{
    return Paths::homeFromUserDatabase();
}

QString AIUsageScanner::defaultClaudeRoot()
{
    return defaultHome() + QStringLiteral("/.claude/projects");
}

QString AIUsageScanner::defaultCodexRoot()
{
    return defaultHome() + QStringLiteral("/.codex/sessions");
}

AIScanStats AIUsageScanner::refresh(Date now)
{
    QElapsedTimer wallClock;
    wallClock.start();
    const double cpuStart = LogFiles::threadCpuSeconds();
    AIScanStats stats;
    const Date cutoff = now.addingSeconds(-unseenFileHorizon);

    if (cache_.begin(AIUsageCache::dayText(now, zone_))) {
        int64_t records = 0;
        for (const auto& [root, tool] : {std::pair{claudeRoot_, AITool::claude}, std::pair{codexRoot_, AITool::codex}}) {
            for (const LogFiles::Entry& entry : LogFiles::list(root, logExtension)) {
                FileState state;
                if (const FileState* known = cache_.file(entry.path)) {
                    state = *known;
                } else {
                    if (entry.modified < cutoff) continue; // looked at again by every scan until it changes
                    state.model = QStringLiteral("unknown");
                    if (tool == AITool::claude) state.project = lastDashPiece(QFileInfo(entry.path).dir().dirName());
                }
                if (entry.size < state.offset) state = FileState{0, 0, QStringLiteral("unknown"), state.project};
                if (state.offset >= entry.size) continue;
                stats.files = saturatingAdd(int64_t(stats.files), int64_t(1));
                stats.bytes = saturatingAdd(int64_t(stats.bytes), int64_t(entry.size - state.offset));
                const LogFiles::Reader reader(entry.path);
                if (reader.isOpen()) readFile(reader, state, tool, records);
                cache_.storeFile(entry.path, state);
            }
        }
        // Records of a scan that could not be stored were not counted.
        stats.records = cache_.commit() ? records : 0;
    }
    stats.seconds = double(wallClock.nsecsElapsed()) / 1e9;
    stats.cpuSeconds = LogFiles::threadCpuSeconds() - cpuStart;
    return stats;
}

void AIUsageScanner::readFile(const LogFiles::Reader& reader, FileState& state, AITool tool, int64_t& records)
{
    if (!chunk_) {
        // One chunk with room behind it for the parser's padding, so lines are decoded in place.
        chunk_.reset(new char[size_t(chunkBytes) + linePadding]);
        std::memset(chunk_.get() + chunkBytes, 0, linePadding);
    }
    char* const data = chunk_.get();
    const NeedleSearch::NeedleSet& toolNeedles = needles(tool);
    LineBuffer carry;
    bool skipping = false; // the current line outgrew the limit: drop it up to its line feed
    int64_t position = state.offset;
    for (;;) {
        const int64_t count = reader.read(data, chunkBytes, position);
        if (count <= 0) break;
        const int64_t chunkStart = position;
        position += count;
        size_t cursor = 0;
        if (skipping || !carry.isEmpty()) {
            const auto* feed = static_cast<const char*>(std::memchr(data, '\n', size_t(count)));
            const size_t length = feed ? size_t(feed - data) : size_t(count);
            if (!skipping && carry.size() + length > size_t(maximumLineBytes)) {
                carry.clear();
                skipping = true;
            }
            if (!skipping) carry.append(data, length);
            if (!feed) continue;
            if (!skipping) records += handleLine(carry.view(), NeedleSearch::scanLine(toolNeedles, carry.view()), state, tool);
            carry.clear();
            skipping = false;
            cursor = length + 1;
            state.offset = chunkStart + int64_t(cursor);
        }
        // The lines that end in this chunk are searched in place, each in one pass.
        if (const auto* lastFeed = static_cast<const char*>(::memrchr(data + cursor, '\n', size_t(count) - cursor))) {
            const size_t end = size_t(lastFeed - data) + 1;
            while (cursor < end) {
                const std::string_view rest(data + cursor, end - cursor);
                const NeedleSearch::LineScan scan = NeedleSearch::scanLine(toolNeedles, rest);
                if (scan.end > 0) records += handleLine(rest.substr(0, scan.end), scan, state, tool);
                cursor += scan.end + 1;
                state.offset = chunkStart + int64_t(cursor);
            }
        }
        if (cursor < size_t(count)) carry.append(data + cursor, size_t(count) - cursor);
    }
}

int AIUsageScanner::handleLine(std::string_view line, const NeedleSearch::LineScan& scan, FileState& state, AITool tool)
{
    return tool == AITool::claude ? claudeLine(line, scan, state) : codexLine(line, scan, state);
}

std::optional<QString> AIUsageScanner::day(std::optional<std::string_view> timestamp)
{
    const auto moment = date(timestamp);
    if (!moment) return std::nullopt;
    // Local days change on quarter hours in every zone in use, so one text serves a quarter hour.
    const auto quarter = checkedInteger<int64_t>(std::floor(moment->secondsSince1970 / 900));
    if (!quarter) return std::nullopt;
    if (lastDay_ && lastDay_->first == *quarter) return lastDay_->second; // lines in a row are close in time
    if (const auto cached = dayCache_.constFind(*quarter); cached != dayCache_.constEnd()) {
        lastDay_.emplace(*quarter, *cached);
        return *cached;
    }
    const QString text = AIUsageCache::dayText(*moment, zone_);
    if (text.isEmpty()) return std::nullopt;
    dayCache_.insert(*quarter, text);
    lastDay_.emplace(*quarter, text);
    return text;
}

std::optional<Date> AIUsageScanner::date(std::optional<std::string_view> timestamp)
{
    if (!timestamp || timestamp->size() < 19) return std::nullopt;
    const std::string_view text = *timestamp;
    int64_t fields[6] = {};
    const std::pair<size_t, size_t> spans[6] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};
    for (int i = 0; i < 6; ++i) {
        for (size_t at = spans[i].first; at < spans[i].first + spans[i].second; ++at) {
            if (text[at] < '0' || text[at] > '9') return std::nullopt;
            fields[i] = fields[i] * 10 + (text[at] - '0');
        }
    }
    const auto [year, month, dayOfMonth, hour, minute, second] = fields;
    if (month < 1 || month > 12 || dayOfMonth < 1 || dayOfMonth > daysInMonth(year, month) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;
    const int64_t seconds = daysFromCivil(year, month, dayOfMonth) * 86400 + hour * 3600 + minute * 60 + second;
    return Date::fromSecondsSince1970(double(seconds));
}

QString AIUsageScanner::projectName(const std::optional<QString>& cwd, const QString& folder, const QString& home)
{
    if (!cwd || cwd->isEmpty()) return lastDashPiece(folder);
    QStringList parts = cwd->split(u'/', Qt::SkipEmptyParts);
    const qsizetype worktrees = parts.indexOf(QStringLiteral("worktrees"));
    if (worktrees >= 0) {
        if (worktrees > 0 && parts[worktrees - 1] == QStringLiteral(".claude"))
            parts = parts.mid(0, worktrees - 1);
        else if (worktrees + 1 < parts.size())
            return parts[worktrees + 1];
    }
    if (u'/' + parts.join(u'/') == home) return QStringLiteral("Home");
    return parts.isEmpty() ? QStringLiteral("Home") : parts.last();
}

QString AIUsageScanner::normalizedModel(std::string_view model)
{
    if (const size_t bracket = model.find('['); bracket != std::string_view::npos) model = model.substr(0, bracket);
    // A trailing dash and eight digits is a release date.
    if (model.size() >= 9 && model[model.size() - 9] == '-') {
        bool digits = true;
        for (size_t at = model.size() - 8; at < model.size() && digits; ++at) digits = model[at] >= '0' && model[at] <= '9';
        if (digits) model = model.substr(0, model.size() - 9);
    }
    return QString::fromUtf8(model.data(), qsizetype(model.size()));
}

} // namespace orvalis

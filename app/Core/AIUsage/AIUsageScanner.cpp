#include "app/Core/AIUsage/AIUsageScanner.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/AIUsage/AIUsageDecodingQueue.h"
#include "app/Core/AIUsage/AIUsageLogDecoder.h"
#include "platform/LogFiles.h"
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace orvalis {

namespace {

constexpr unsigned maximumDecodingThreads = 4;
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

// The offset from UTC that follows the seconds of a timestamp: after an optional fraction, "Z",
// "+hh:mm", "+hhmm" or "+hh" (or with "-"). Anything else after the seconds is no zone and
// reads as UTC; a sign not followed by a real offset gives none.
std::optional<int64_t> zoneOffsetSeconds(std::string_view rest)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t at = 0;
    if (at < rest.size() && rest[at] == '.') {
        ++at;
        while (at < rest.size() && isDigit(rest[at])) ++at;
    }
    if (at == rest.size() || (rest[at] != '+' && rest[at] != '-')) return 0;
    const int sign = rest[at] == '-' ? -1 : 1;
    const std::string_view zone = rest.substr(at + 1);
    const auto twoDigits = [&](size_t from) -> std::optional<int64_t> {
        if (zone.size() < from + 2 || !isDigit(zone[from]) || !isDigit(zone[from + 1])) return std::nullopt;
        return (zone[from] - '0') * 10 + (zone[from + 1] - '0');
    };
    const auto hours = twoDigits(0);
    if (!hours || *hours > 23) return std::nullopt;
    int64_t minutes = 0;
    // Past the hours comes nothing, two digits, or a colon and two digits; more digits are no offset.
    const size_t minutesAt = zone.size() > 2 && zone[2] == ':' ? 3 : 2;
    if (zone.size() > 2 && (zone[2] == ':' || isDigit(zone[2]))) {
        const auto parsed = twoDigits(minutesAt);
        if (!parsed || *parsed > 59 || (zone.size() > minutesAt + 2 && isDigit(zone[minutesAt + 2])))
            return std::nullopt;
        minutes = *parsed;
    }
    return sign * (*hours * 3600 + minutes * 60);
}

QString lastDashPiece(const QString& folder)
{
    const QStringList pieces = folder.split(u'-', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("Home") : pieces.last();
}

} // namespace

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

// One file of a scan: where it is and what the cache knew of it.
struct AIUsageScanner::Job {
    QString path;
    FileState state;
};

AIUsageScanner::AIUsageScanner(const QString& cacheURL, const QString& claudeRoot, const QString& codexRoot,
                               const QTimeZone& zone, const QString& home, int busyTimeoutMs)
    : cache_(cacheURL, zone, busyTimeoutMs),
      claudeRoot_(claudeRoot),
      codexRoot_(codexRoot),
      home_(home),
      zone_(zone),
      decodingThreads_(int(std::clamp(std::thread::hardware_concurrency(), 1u, maximumDecodingThreads))),
      decoder_(std::make_unique<AIUsageLogDecoder>(home))
{
}

AIUsageScanner::~AIUsageScanner() = default;

void AIUsageScanner::setDecodingThreads(int threads)
{
    decodingThreads_ = std::max(threads, 1);
}

AIScanStats AIUsageScanner::refresh(Date now)
{
    QElapsedTimer wallClock;
    wallClock.start();
    const double cpuStart = LogFiles::threadCpuSeconds();
    double workerCpuSeconds = 0;
    AIScanStats stats = scan(now, workerCpuSeconds);
    // A cache found unusable during the scan is replaced by the next begin(): the logs are then
    // read again from the start, so the summary never shows the empty new cache.
    if (cache_.needsReplacing()) stats = scan(now, workerCpuSeconds);
    stats.seconds = double(wallClock.nsecsElapsed()) / 1e9;
    stats.cpuSeconds = LogFiles::threadCpuSeconds() - cpuStart + workerCpuSeconds;
    return stats;
}

AIScanStats AIUsageScanner::scan(Date now, double& workerCpuSeconds)
{
    AIScanStats stats;
    const Date cutoff = now.addingSeconds(-unseenFileHorizon);
    if (!cache_.begin(AIUsageCache::dayText(now, zone_))) return stats;

    // Files are decoded while the listing goes on; their lines are applied in listing order.
    AIUsageDecodingQueue queue(home_, *decoder_, decodingThreads_);
    std::vector<Job> jobs;
    QSet<QString> listed; // a file below both roots is read once
    for (const auto& [root, tool] : {std::pair{claudeRoot_, AITool::claude}, std::pair{codexRoot_, AITool::codex}}) {
        LogFiles::visit(root, logExtension, [&, tool = tool](const LogFiles::Entry& entry) {
            FileState state;
            if (const FileState* known = cache_.file(entry.path)) {
                state = *known;
            } else {
                if (entry.modified < cutoff) return; // looked at again by every scan until it changes
                state.model = QStringLiteral("unknown");
                if (tool == AITool::claude) state.project = lastDashPiece(QFileInfo(entry.path).dir().dirName());
            }
            if (entry.size < state.offset) state = FileState{0, 0, QStringLiteral("unknown"), state.project, {}};
            if (state.offset >= entry.size) return;
            const qsizetype before = listed.size();
            listed.insert(entry.path);
            if (listed.size() == before) return;
            stats.files = saturatingAdd(int64_t(stats.files), int64_t(1));
            stats.bytes = saturatingAdd(int64_t(stats.bytes), int64_t(entry.size - state.offset));
            queue.add(entry.path, state.offset, entry.size - state.offset, tool);
            jobs.push_back(Job{entry.path, std::move(state)});
        });
    }
    int64_t records = 0;
    for (size_t index = 0; index < jobs.size(); ++index) {
        // Waiting is the time to write message counts, which the commit would otherwise write.
        const AIUsageLogFile file = queue.take(index, [this] { cache_.writeChangedKeys(); });
        Job& job = jobs[index];
        records += apply(file, job.state);
        job.state.offset = file.offset;
        cache_.storeFile(job.path, job.state);
    }
    workerCpuSeconds += queue.finish();
    // Records of a scan that could not be stored were not counted.
    stats.records = cache_.commit() ? records : 0;
    return stats;
}

int64_t AIUsageScanner::apply(const AIUsageLogFile& file, FileState& state)
{
    int64_t records = 0;
    for (const AIUsageLogLine& line : file.lines) {
        switch (line.kind) {
        case AIUsageLogLine::Kind::claudeMessage: {
            const auto dayText = day(*line.moment);
            if (!dayText) continue;
            // A message is logged again while its reply streams, with growing counts, and again
            // when a session is resumed in another file: only what it adds to its largest
            // counts so far is new.
            AIUsageCache::Counts counts = line.counts;
            if (line.messageKey) {
                const auto growth = cache_.countMessage(*line.messageKey, line.counts);
                if (!growth) continue;
                counts = *growth;
            }
            if (line.project) state.project = *line.project;
            cache_.add({*dayText, AITool::claude, *line.model, state.project}, counts);
            ++records;
            break;
        }
        case AIUsageLogLine::Kind::codexSession: state.session = line.session; break;
        case AIUsageLogLine::Kind::codexTurn:
            if (line.model) state.model = *line.model;
            if (line.project) state.project = *line.project;
            break;
        case AIUsageLogLine::Kind::codexTokens: {
            if (line.limits) {
                const Date latest = cache_.latestLimits() ? cache_.latestLimits()->date : Date::distantPast();
                if (line.limits->date >= latest) cache_.setLatestLimits(*line.limits);
            }
            if (!line.total || !line.moment) continue;
            const auto dayText = day(*line.moment);
            if (!dayText) continue;
            // Forked and sub-agent sessions replay their parent's events into their own file; a
            // file without a session meta is a session of its own.
            if (state.session.isEmpty() ? *line.total <= state.lastTotal
                                        : !cache_.countSessionTotal(state.session, *line.total))
                continue;
            state.lastTotal = *line.total;
            const QString project = state.project.isEmpty() ? QStringLiteral("Home") : state.project;
            cache_.add({*dayText, AITool::codex, state.model, project}, line.counts);
            ++records;
            break;
        }
        }
    }
    return records;
}

std::optional<QString> AIUsageScanner::day(Date moment)
{
    // Local days change on quarter hours in every zone in use, so one text serves a quarter hour.
    const auto quarter = checkedInteger<int64_t>(std::floor(moment.secondsSince1970 / 900));
    if (!quarter) return std::nullopt;
    if (lastDay_ && lastDay_->first == *quarter) return lastDay_->second; // lines in a row are close in time
    if (const auto cached = dayCache_.constFind(*quarter); cached != dayCache_.constEnd()) {
        lastDay_.emplace(*quarter, *cached);
        return *cached;
    }
    const QString text = AIUsageCache::dayText(moment, zone_);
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
    const auto offset = zoneOffsetSeconds(text.substr(19));
    if (!offset) return std::nullopt;
    const int64_t seconds = daysFromCivil(year, month, dayOfMonth) * 86400 + hour * 3600 + minute * 60 + second;
    return Date::fromSecondsSince1970(double(seconds - *offset));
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

/*
 * Sums the samples of one minute in memory and gives back the finished minute when a sample of
 * another minute arrives. add() places each sample in its minute, weights it by the seconds since
 * the sample before it, and adds the machine's values, the score and each app's values to running
 * sums. finish() turns those sums into time-weighted means and keeps only the apps that rank near
 * the top in some column. reset() then clears the sums for the next minute.
 */
#include "app/Core/History/MinuteAccumulator.h"

#include "Helper/Shared/Base/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalis {

namespace {


// The columns apps are ranked in; gpu has no per-app figure.
constexpr std::array rankedColumns{HistoryColumn::cpu,     HistoryColumn::memory, HistoryColumn::disk,
                                   HistoryColumn::network, HistoryColumn::energy, HistoryColumn::diskWrite};

} // namespace

void MinuteAccumulator::Sums::add(const HistoryValues& values, std::optional<double> seconds)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // A timed sample adds its value times its seconds, so 50 over 2 s adds 100.
        if (seconds) timed[i] += values[i] * *seconds;
        else untimed[i] += values[i];
    }
}

HistoryValues MinuteAccumulator::Sums::mean(const Span& span) const
{
    // A sample of unknown time counts for the mean time of the others (all alike when none is known).
    const double untimedSeconds = span.timedCount > 0 ? span.timedSeconds / span.timedCount : 1.0;
    // Example: samples of 10 over 2 s and 40 over 4 s, plus 70 untimed, give an untimed weight of
    // 3, a total of 9 and a mean of (20 + 160 + 210) / 9, about 43.3.
    const double total = span.timedSeconds + untimedSeconds * span.untimedCount;
    HistoryValues means{};
    for (size_t i = 0; i < means.size(); ++i) means[i] = (timed[i] + untimed[i] * untimedSeconds) / total;
    return means;
}

std::optional<int64_t> MinuteAccumulator::minuteOf(Date date)
{
    const auto seconds = checkedInteger<int64_t>(date.secondsSince1970);
    if (!seconds) return std::nullopt;
    // For a whole second of 3725 the minute is 3720; a date that checkedInteger rejects places the
    // sample in no minute.
    return *seconds / 60 * 60;
}

HistoryValues MinuteAccumulator::machineValues(const SystemSnapshot& snapshot)
{
    HistoryValues values{};
    values[index(HistoryColumn::cpu)] = snapshot.value(Metric::cpu);
    values[index(HistoryColumn::memory)] = snapshot.value(Metric::memory);
    values[index(HistoryColumn::disk)] = snapshot.value(Metric::disk);
    values[index(HistoryColumn::network)] = snapshot.value(Metric::network);
    values[index(HistoryColumn::gpu)] = snapshot.value(Metric::gpu);
    values[index(HistoryColumn::energy)] = snapshot.value(Metric::energy);
    // The disk-write column comes from the write rate, not from a Metric; the gpu column has no
    // per-app figure.
    values[index(HistoryColumn::diskWrite)] = snapshot.disk.writeRate;
    return values;
}

HistoryValues MinuteAccumulator::appValues(const AppUsage& app)
{
    HistoryValues values{};
    values[index(HistoryColumn::cpu)] = app.value(Metric::cpu);
    values[index(HistoryColumn::memory)] = app.value(Metric::memory);
    values[index(HistoryColumn::disk)] = app.value(Metric::disk);
    values[index(HistoryColumn::network)] = app.value(Metric::network);
    values[index(HistoryColumn::energy)] = app.value(Metric::energy);
    double diskWrite = 0;
    // An app's disk write is the sum over its processes.
    for (const auto& process : app.processes) diskWrite += process.diskWrite;
    values[index(HistoryColumn::diskWrite)] = diskWrite;
    return values;
}

std::optional<MinuteRecord> MinuteAccumulator::add(const SystemSnapshot& snapshot, std::optional<int> score)
{
    const auto minute = minuteOf(snapshot.date);
    if (!minute) return std::nullopt;

    std::optional<MinuteRecord> finished;
    // Any change of minute finishes the one in progress, whether the new sample is earlier or
    // later.
    if (minute_ && *minute_ != *minute) {
        if (span_.timedCount + span_.untimedCount >= 1) finished = finish();
        reset();
    }
    minute_ = minute;
    // The time since the sample before, which this one's rates cover; it may lie partly in the
    // minute before.
    std::optional<double> seconds;
    if (lastDate_) {
        const double since = snapshot.date.secondsSince1970 - *lastDate_;
        // A gap of 0 or less, or over 120 s, leaves the sample untimed. lastDate_ survives
        // reset(), so the first sample of a minute is timed by the gap since the last sample of
        // the minute before.
        if (since > 0 && since <= longestSampleSeconds) seconds = since;
    }
    lastDate_ = snapshot.date.secondsSince1970;
    if (seconds) {
        span_.timedSeconds += *seconds;
        ++span_.timedCount;
    } else {
        ++span_.untimedCount;
    }
    if (score) {
        scoreSum_ += *score;
        ++scoreCount_;
    }
    systemSums_.add(machineValues(snapshot), seconds);
    for (const auto& app : snapshot.apps) {
        // On first sight an app gets the next position; its name and path are kept from that first
        // sample.
        auto found = appIndex_.constFind(app.id);
        if (found == appIndex_.cend()) {
            found = appIndex_.insert(app.id, apps_.size());
            apps_.append(AppSums{app.id, app.name, app.bundlePath, {}});
        }
        apps_[*found].values.add(appValues(app), seconds);
    }
    return finished;
}

MinuteRecord MinuteAccumulator::finish() const
{
    MinuteRecord record;
    record.minute = *minute_;
    record.system = systemSums_.mean(span_);
    record.score = scoreCount_ > 0 ? scoreSum_ / scoreCount_ : std::numeric_limits<double>::quiet_NaN();
    // Over the time of every sample of the minute: an app seen in only some of them counts as 0
    // in the others.
    QList<HistoryValues> means;
    means.reserve(apps_.size());
    for (const AppSums& sums : apps_) means.append(sums.values.mean(span_));
    // Positions come back in ascending order, so the rows keep first-seen order.
    for (int position : selectedApps(means)) {
        const AppSums& sums = apps_[position];
        record.apps.append(AppMinute{sums.key, sums.name, sums.path.value_or(QString()), means[position]});
    }
    return record;
}

QList<int> MinuteAccumulator::selectedApps(const QList<HistoryValues>& means)
{
    QList<bool> selected(means.size(), false);
    QList<int> ranked;
    for (HistoryColumn column : rankedColumns) {
        const size_t c = index(column);
        ranked.clear();
        for (int i = 0; i < means.size(); ++i)
            if (means[i][c] > 0) ranked.append(i);
        std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) { return means[a][c] > means[b][c]; });
        // The stable sort keeps first-seen order among ties, and at most 15 per column are marked.
        // The union over six columns is at most 90 apps.
        for (int i = 0; i < std::min<int>(appsPerColumn, ranked.size()); ++i) selected[ranked[i]] = true;
    }
    QList<int> positions;
    for (int i = 0; i < selected.size(); ++i)
        if (selected[i]) positions.append(i);
    return positions;
}

void MinuteAccumulator::reset()
{
    // minute_ and lastDate_ are kept, because add() sets the minute and the next gap is measured
    // from lastDate_.
    systemSums_ = {};
    span_ = {};
    apps_.clear();
    appIndex_.clear();
    scoreSum_ = 0;
    scoreCount_ = 0;
}

} // namespace orvalis

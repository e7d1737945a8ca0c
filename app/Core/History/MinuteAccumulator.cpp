#include "app/Core/History/MinuteAccumulator.h"

#include "Helper/Shared/Base/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalis {

namespace {

void addInto(HistoryValues& sums, const HistoryValues& values)
{
    for (size_t i = 0; i < sums.size(); ++i) sums[i] += values[i];
}

HistoryValues dividedBy(HistoryValues values, int count)
{
    for (double& value : values) value /= count;
    return values;
}

// The columns apps are ranked in; gpu has no per-app figure.
constexpr std::array rankedColumns{HistoryColumn::cpu,     HistoryColumn::memory, HistoryColumn::disk,
                                   HistoryColumn::network, HistoryColumn::energy, HistoryColumn::diskWrite};

} // namespace

std::optional<int64_t> MinuteAccumulator::minuteOf(Date date)
{
    const auto seconds = checkedInteger<int64_t>(date.secondsSince1970);
    if (!seconds) return std::nullopt;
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
    for (const auto& process : app.processes) diskWrite += process.diskWrite;
    values[index(HistoryColumn::diskWrite)] = diskWrite;
    return values;
}

std::optional<MinuteRecord> MinuteAccumulator::add(const SystemSnapshot& snapshot, std::optional<int> score)
{
    const auto minute = minuteOf(snapshot.date);
    if (!minute) return std::nullopt;

    std::optional<MinuteRecord> finished;
    if (minute_ && *minute_ != *minute) {
        if (sampleCount_ >= 1) finished = finish();
        reset();
    }
    minute_ = minute;
    ++sampleCount_;
    if (score) {
        scoreSum_ += *score;
        ++scoreCount_;
    }
    addInto(systemSums_, machineValues(snapshot));
    for (const auto& app : snapshot.apps) {
        auto found = appIndex_.constFind(app.id);
        if (found == appIndex_.cend()) {
            found = appIndex_.insert(app.id, apps_.size());
            apps_.append(AppSums{app.id, app.name, app.bundlePath, {}});
        }
        addInto(apps_[*found].values, appValues(app));
    }
    return finished;
}

MinuteRecord MinuteAccumulator::finish() const
{
    MinuteRecord record;
    record.minute = *minute_;
    record.system = dividedBy(systemSums_, sampleCount_);
    record.score = scoreCount_ > 0 ? scoreSum_ / scoreCount_ : std::numeric_limits<double>::quiet_NaN();
    for (int position : selectedApps()) {
        const AppSums& sums = apps_[position];
        // Divided by every sample of the minute: an app seen in only some of them counts as 0
        // in the others.
        record.apps.append(AppMinute{sums.key, sums.name, sums.path.value_or(QString()),
                                     dividedBy(sums.values, sampleCount_)});
    }
    return record;
}

QList<int> MinuteAccumulator::selectedApps() const
{
    QList<bool> selected(apps_.size(), false);
    QList<int> ranked;
    for (HistoryColumn column : rankedColumns) {
        const size_t c = index(column);
        ranked.clear();
        for (int i = 0; i < apps_.size(); ++i)
            if (apps_[i].values[c] > 0) ranked.append(i);
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&](int a, int b) { return apps_[a].values[c] > apps_[b].values[c]; });
        for (int i = 0; i < std::min<int>(appsPerColumn, ranked.size()); ++i) selected[ranked[i]] = true;
    }
    QList<int> positions;
    for (int i = 0; i < selected.size(); ++i)
        if (selected[i]) positions.append(i);
    return positions;
}

void MinuteAccumulator::reset()
{
    systemSums_.fill(0);
    apps_.clear();
    appIndex_.clear();
    sampleCount_ = 0;
    scoreSum_ = 0;
    scoreCount_ = 0;
}

} // namespace orvalis

#pragma once

#include "app/Core/History/HistoryColumn.h"
#include "app/Core/Values/SystemSnapshot.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvalis {

// One app's row of a finished minute.
struct AppMinute {
    QString key;    // owner key
    QString name;
    QString path;   // empty when the app has no bundle
    HistoryValues values{};
};

// A finished minute, ready to be written: means of everything sampled in it, each sample weighted
// by the time it covers (since the sample before it), so a rate's mean is the change over the
// minute divided by the time, however irregular the passes.
struct MinuteRecord {
    int64_t minute = 0;           // Unix seconds of the minute's start
    HistoryValues system{};       // NaN where a sample carried NaN
    double score = 0;             // NaN when no sample carried a score
    QList<AppMinute> apps;        // the selected apps only
};

// Sums the samples of the minute in progress in memory; the database sees a minute only once a
// sample of another minute arrives.
class MinuteAccumulator {
public:
    // Apps kept per column; the union over the six ranked columns bounds a minute's rows.
    static constexpr int appsPerColumn = 15;
    // A sample further than this from the one before it (the first one, or one after the machine
    // slept) covers as much time as the minute's others do on average.
    static constexpr double longestSampleSeconds = 120;

    // Adds a sample. When it belongs to another minute than the one in progress (earlier or
    // later), the one in progress is returned finished first. Samples whose date cannot be
    // placed in a minute are ignored.
    std::optional<MinuteRecord> add(const SystemSnapshot& snapshot, std::optional<int> score);

    std::optional<int64_t> currentMinute() const { return minute_; }

    // The start of the minute holding `date`, in whole Unix seconds.
    static std::optional<int64_t> minuteOf(Date date);
    static HistoryValues machineValues(const SystemSnapshot& snapshot);
    static HistoryValues appValues(const AppUsage& app);

private:
    // The samples of the minute: the time covered by those whose time is known, and how many
    // there are of either kind.
    struct Span {
        double timedSeconds = 0;
        int timedCount = 0;
        int untimedCount = 0;
    };
    // Sums of values times the time their samples cover, and plain sums of the samples whose
    // time is not known.
    struct Sums {
        HistoryValues timed{};
        HistoryValues untimed{};
        void add(const HistoryValues& values, std::optional<double> seconds);
        HistoryValues mean(const Span& span) const;
    };
    struct AppSums {
        QString key;
        QString name;
        std::optional<QString> path;
        Sums values;
    };

    MinuteRecord finish() const;
    static QList<int> selectedApps(const QList<HistoryValues>& means);
    void reset();

    std::optional<int64_t> minute_;
    std::optional<double> lastDate_;
    Sums systemSums_;
    Span span_;
    // First-seen order, so ties in the ranking are decided the same way on every run.
    QList<AppSums> apps_;
    QHash<QString, qsizetype> appIndex_;
    double scoreSum_ = 0;
    int scoreCount_ = 0;
};

} // namespace orvalis

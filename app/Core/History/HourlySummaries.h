#pragma once

#include "app/Core/History/HistoryColumn.h"
#include "app/Core/History/SqliteDatabase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace orvalis {

// Per-hour sums beside the minute tables, so long ranges read a few hundred summary rows
// instead of every minute. Each hour holds, per value column, the total of the non-NULL values
// and their count (a mean over any set of whole hours is then exact), and the number of
// minutes; for apps (by the number of their app_names row) also the position (time and sequence
// number) of the app's first row in the hour, so ranking and naming come out as from the minutes
// themselves. App sums are in the stored whole numbers (see appValueScale). The minute tables
// stay what they are; triggers on them keep the hours current in the writer's transaction
// (retention included), and a file that has no summaries yet gets them built once, a day at a
// time.
class HourlySummaries {
public:
    static constexpr int64_t hourSeconds = 3600;
    // Marks a file whose summaries cover every stored minute.
    static constexpr int builtVersion = 1;

    explicit HourlySummaries(SqliteDatabase& db) : db_(db) {}

    // Creates the tables when missing; reads whether the file's summaries are complete.
    bool prepare();
    bool isPrepared() const { return prepared_; }
    bool isBuilt() const { return built_; }

    // Recomputes the hour holding `second` from its minutes.
    bool rebuildHourOf(int64_t second);
    // Builds the next day of a file without summaries, oldest first; false once every stored
    // hour is covered (the file is then marked built), or once a file that stays locked or
    // cannot be written has failed `triesPerOpening` steps in a row (left for the next opening;
    // queries read the minutes meanwhile).
    bool buildNextDay();
    static constexpr int triesPerOpening = backgroundStepTries;

    // The first whole hour at or after `second`: minutes before it are read from the minute
    // tables, hours from it on from the summaries.
    static int64_t firstWholeHour(int64_t second);

    // Sum, count and minute count of each stored hour from `fromHour` on, in time order.
    void forEachSystemHour(HistoryColumn column, int64_t fromHour,
                           const std::function<void(int64_t hour, double sum, int64_t count)>& row);
    // Minutes stored from `fromHour` on.
    int64_t minutesFrom(int64_t fromHour);
    // One app's hour: the stored sum and count of a column, and the time and sequence number of
    // the app's first row in the hour, which tell where it first appeared.
    struct AppHour {
        int64_t app = 0;
        int64_t sum = 0;
        int64_t count = 0;
        std::pair<int64_t, int64_t> first;
    };
    // Each app's hours from `fromHour` on, in no particular order.
    void forEachAppHour(HistoryColumn column, int64_t fromHour, const std::function<void(const AppHour&)>& row);

private:
    SqliteDatabase& db_;
    bool prepared_ = false;
    bool built_ = false;
    std::optional<int64_t> nextBuildHour_;
    int failures_ = 0;
};

} // namespace orvalis

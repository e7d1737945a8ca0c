#pragma once

#include "OrvalisWidget/Provider/HealthEntry.h"
#include "Shared/Widget/WidgetShared.h"
#include "platform/runtime/Clock.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace orvalis {

Q_DECLARE_LOGGING_CATEGORY(widgetProviderLog)

// Where a request for the widget's content comes from: the chooser, which shows what the
// widget looks like, or a widget on the desktop.
struct TimelineContext {
    bool isPreview = false;
};

// The entries to show, and when to ask again.
struct HealthTimeline {
    QList<HealthEntry> entries;
    Date reloadAfter;
};

// Answers the host's requests for the widget's content by reading the snapshot the app wrote.
// It keeps nothing between requests: every request reads the file anew.
class HealthProvider {
public:
    static constexpr double reloadInterval = 900;

    explicit HealthProvider(const Clock& clock = Clock::system(), QString snapshotPath = WidgetShared::snapshotURL());

    // The sample snapshot, now; never reads the file.
    HealthEntry placeholder() const;
    // One entry, now: the file's snapshot, or in a preview the sample when there is none.
    HealthEntry snapshot(const TimelineContext& context) const;
    // One entry, now, and a request again 900 s after the time is read a second time.
    HealthTimeline timeline(const TimelineContext& context) const;

private:
    // The snapshot in the file, or none; either way one log line says what happened.
    std::optional<WidgetSnapshot> load() const;

    const Clock& clock_;
    QString snapshotPath_;
};

} // namespace orvalis

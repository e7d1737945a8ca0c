#pragma once

#include "platform/runtime/Date.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvalis {

// The three gates that keep the widget cheap: ask which widgets are installed at most every
// 20 seconds (reading a small file off the main thread, so a widget added while the app runs
// shows figures within a minute), write at most once a minute and only while one is installed,
// and reload only when what the widget shows changed, at most every 15 minutes. Times are
// sample dates.
// Main thread only.
class WidgetThrottle {
public:
    static constexpr double configurationCheckInterval = 20;
    static constexpr double writeInterval = 60;
    static constexpr double reloadInterval = 900;

    // What a widget shows at a glance: "score|label|title1|title2|title3", with at most the
    // first three titles; without titles the key ends in "|".
    static QString contentKey(int score, const QString& label, const QStringList& insightTitles);

    // True when the installed widgets should be asked for now; the check counts as made.
    bool startConfigurationCheck(Date now);
    // The answer of a check: some widget installed or not (a failed check counts as not).
    void setHasWidgets(bool hasWidgets) { hasWidgets_ = hasWidgets; }
    bool hasWidgets() const { return hasWidgets_; }

    struct Write {
        bool reload = false;
    };
    // A write slot for this sample, or none; whether the write should end in a reload.
    std::optional<Write> admitWrite(Date now, const QString& contentKey);

private:
    Date lastWrite_ = Date::distantPast();
    Date lastReload_ = Date::distantPast();
    QString lastReloadedContent_;
    bool hasWidgets_ = false;
    Date lastConfigurationCheck_ = Date::distantPast();
};

} // namespace orvalis

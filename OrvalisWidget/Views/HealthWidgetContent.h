#pragma once

#include "OrvalisWidget/Views/WidgetFamily.h"
#include "Shared/Widget/WidgetSnapshot.h"
#include "platform/runtime/Date.h"

#include <QRectF>

#include <optional>

namespace orvalis {

class WidgetCanvas;

// The widget's content for one size: the empty state without a snapshot, else the layout of
// the family.
struct HealthWidgetContent {
    WidgetFamily family = WidgetFamily::systemSmall;
    bool tinted = false;
    const std::optional<WidgetSnapshot>& snapshot;
    Date now;

    // A snapshot is stale when it was made more than 900 s before `now`.
    static constexpr double staleAfterSeconds = 900;
    static bool isStale(Date snapshotDate, Date now);

    void paint(WidgetCanvas& canvas, const QRectF& rect) const;

private:
    void paintEmptyState(WidgetCanvas& canvas, const QRectF& rect) const;
};

} // namespace orvalis

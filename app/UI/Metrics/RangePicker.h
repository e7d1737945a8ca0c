#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/History/HistoryRange.h"
#endif

#include "app/UI/Kit/SegmentedPicker.h"

namespace orvalis {

// The segmented "Range" picker of a metric chart: one segment per range, in declared order.
class RangePicker final : public SegmentedPicker {
    Q_OBJECT
public:
    explicit RangePicker(HistoryRange selected = HistoryRange::live, QWidget* parent = nullptr);

    HistoryRange selected() const;
    void setSelected(HistoryRange range);
    QRect segmentRect(HistoryRange range) const;

signals:
    void selectedChanged(HistoryRange range);
};

} // namespace orvalis

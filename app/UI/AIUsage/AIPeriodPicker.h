#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/UI/AIUsage/AIUsageFigures.h"
#endif

#include "app/UI/Kit/SegmentedPicker.h"

namespace orvalis {

// The segmented "Period" picker of the AI Usage page: Today, 7 days, 30 days.
class AIPeriodPicker final : public SegmentedPicker {
    Q_OBJECT
public:
    explicit AIPeriodPicker(AIPeriod selected, QWidget* parent = nullptr);

    AIPeriod period() const;
    void setPeriod(AIPeriod period);
    QRect periodRect(AIPeriod period) const;

signals:
    void periodChanged(AIPeriod period);
};

} // namespace orvalis

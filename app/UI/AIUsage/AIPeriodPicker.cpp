/*
 * Maps each AIPeriod to the segment at its position in allCases, so segment i is always
 * periods()[i] in both directions. The selection-changed signal is re-emitted as periodChanged
 * carrying the period rather than the index.
 */
#include "app/UI/AIUsage/AIPeriodPicker.h"

#include "app/Core/Values/L10n.h"

namespace orvalis {
namespace {

constexpr int pickerWidth = 260;

QList<AIPeriod> periods()
{
    return allCases<AIPeriod>();
}

QStringList periodTitles()
{
    QStringList labels;
    for (const AIPeriod period : periods()) labels.append(title(period));
    return labels;
}

} // namespace

AIPeriodPicker::AIPeriodPicker(AIPeriod selected, QWidget* parent)
    : SegmentedPicker(periodTitles(), periods().indexOf(selected), pickerWidth, L10n::tr("Period"), parent)
{
    connect(this, &SegmentedPicker::selectedIndexChanged, this,
            [this](qsizetype index) { emit periodChanged(periods().at(index)); });
}

AIPeriod AIPeriodPicker::period() const
{
    return periods().at(selectedIndex());
}

void AIPeriodPicker::setPeriod(AIPeriod period)
{
    setSelectedIndex(periods().indexOf(period));
}

QRect AIPeriodPicker::periodRect(AIPeriod period) const
{
    return segmentRectAt(periods().indexOf(period));
}

} // namespace orvalis

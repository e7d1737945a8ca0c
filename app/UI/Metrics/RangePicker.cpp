/*
 * A SegmentedPicker whose segments are the HistoryRange cases in declared order. Each method
 * converts between a range and its segment index through the same ranges() list, so titles,
 * indices and emitted ranges stay aligned.
 */
#include "app/UI/Metrics/RangePicker.h"

#include "app/Core/Values/L10n.h"

namespace orvalis {
namespace {

constexpr int pickerWidth = 280;

QList<HistoryRange> ranges()
{
    return allCases<HistoryRange>();
}

QStringList titles()
{
    QStringList labels;
    for (const HistoryRange range : ranges()) labels.append(title(range));
    return labels;
}

} // namespace

RangePicker::RangePicker(HistoryRange selected, QWidget* parent)
    : SegmentedPicker(titles(), ranges().indexOf(selected), pickerWidth, L10n::tr("Range"), parent)
{
    connect(this, &SegmentedPicker::selectedIndexChanged, this,
            [this](qsizetype index) { emit selectedChanged(ranges().at(index)); });
}

HistoryRange RangePicker::selected() const
{
    return ranges().at(selectedIndex());
}

void RangePicker::setSelected(HistoryRange range)
{
    setSelectedIndex(ranges().indexOf(range));
}

QRect RangePicker::segmentRect(HistoryRange range) const
{
    return segmentRectAt(ranges().indexOf(range));
}

} // namespace orvalis

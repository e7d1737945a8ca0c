/*
 * Adapts SegmentedPicker to metrics: their titles become the segment labels, and a segment index
 * maps back to metrics_. A metric passed at construction that is not listed gets index −1, and
 * selected() then reports that remembered unlisted_ metric until a segment is chosen.
 */
#include "app/UI/Popover/MetricPicker.h"

#include <QStringList>

namespace orvalis {
namespace {

constexpr int preferredWidth = 328;

QStringList titles(const QList<Metric>& metrics)
{
    QStringList labels;
    for (const Metric metric : metrics) labels.append(title(metric));
    return labels;
}

} // namespace

MetricPicker::MetricPicker(QList<Metric> metrics, Metric selected, QWidget* parent)
    : SegmentedPicker(titles(metrics), metrics.indexOf(selected), preferredWidth, QStringLiteral("Metric"), parent),
      metrics_(std::move(metrics)), unlisted_(selected)
{
    // The row's width, whatever it is, rather than the picker's fixed one.
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &SegmentedPicker::selectedIndexChanged, this,
            [this](qsizetype index) { emit selectedChanged(metrics_.at(index)); });
}

Metric MetricPicker::selected() const
{
    return selectedIndex() >= 0 ? metrics_.at(selectedIndex()) : unlisted_;
}

void MetricPicker::setSelected(Metric metric)
{
    // An unlisted metric passes −1 to the base picker.
    setSelectedIndex(metrics_.indexOf(metric));
}

} // namespace orvalis

#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/Values/Metric.h"
#endif

#include "app/UI/Kit/SegmentedPicker.h"

#include <QList>

namespace orvalis {

// A segmented control over a few metrics, labelled with their titles, that takes the width its
// row gives it.
class MetricPicker final : public SegmentedPicker {
    Q_OBJECT
public:
    MetricPicker(QList<Metric> metrics, Metric selected, QWidget* parent = nullptr);

    // The chosen metric; one the picker does not list, given at construction, until a click.
    Metric selected() const;
    void setSelected(Metric metric);
    const QList<Metric>& metrics() const { return metrics_; }
    // The segment's area, for tests that click it.
    QRect segmentRect(qsizetype index) const { return segmentRectAt(index); }

signals:
    void selectedChanged(Metric metric);

private:
    QList<Metric> metrics_;
    Metric unlisted_;
};

} // namespace orvalis

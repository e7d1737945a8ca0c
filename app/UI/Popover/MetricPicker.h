#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/Model/Metric.h"
#endif

#include <QList>
#include <QWidget>

namespace orvalis {

// A segmented control over a few metrics, labelled with their titles.
class MetricPicker final : public QWidget {
    Q_OBJECT
public:
    MetricPicker(QList<Metric> metrics, Metric selected, QWidget* parent = nullptr);

    Metric selected() const { return selected_; }
    void setSelected(Metric metric);
    const QList<Metric>& metrics() const { return metrics_; }
    // The segment's area, for tests that click it.
    QRect segmentRect(qsizetype index) const;

    QSize sizeHint() const override;

signals:
    void selectedChanged(Metric metric);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<Metric> metrics_;
    Metric selected_;
};

} // namespace orvalis

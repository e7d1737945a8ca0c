#include "app/UI/Popover/MetricPicker.h"

#include "app/UI/Kit/SegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

namespace orvalis {

MetricPicker::MetricPicker(QList<Metric> metrics, Metric selected, QWidget* parent)
    : QWidget(parent), metrics_(std::move(metrics)), selected_(selected)
{
    setAccessibleName(QStringLiteral("Metric"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(segmentedControlHeight);
    setCursor(Qt::PointingHandCursor);
}

void MetricPicker::setSelected(Metric metric)
{
    if (metric == selected_ || !metrics_.contains(metric)) return;
    selected_ = metric;
    update();
    emit selectedChanged(metric);
}

QRect MetricPicker::segmentRect(qsizetype index) const
{
    return orvalis::segmentRect(QRectF(rect()), index, metrics_.size()).toAlignedRect();
}

QSize MetricPicker::sizeHint() const
{
    return QSize(328, segmentedControlHeight);
}

void MetricPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStringList labels;
    for (const Metric metric : metrics_) labels.append(title(metric));
    paintSegmentedControl(painter, QRectF(rect()), labels, metrics_.indexOf(selected_), palette());
}

void MetricPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const qsizetype index = segmentAt(event->position().x(), width(), metrics_.size());
    if (index >= 0) setSelected(metrics_[index]);
}

} // namespace orvalis

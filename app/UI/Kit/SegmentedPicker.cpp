#include "app/UI/Kit/SegmentedPicker.h"

#include "app/UI/Kit/SegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvalis {

SegmentedPicker::SegmentedPicker(QStringList labels, qsizetype selected, int width, const QString& accessibleName,
                                 QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), selected_(selected), width_(width)
{
    setAccessibleName(accessibleName);
    setFixedSize(width_, segmentedControlHeight);
    setCursor(Qt::PointingHandCursor);
}

void SegmentedPicker::setSelectedIndex(qsizetype index)
{
    if (index == selected_ || index < 0 || index >= labels_.size()) return;
    selected_ = index;
    update();
    emit selectedIndexChanged(index);
}

QRect SegmentedPicker::segmentRectAt(qsizetype index) const
{
    return segmentRect(QRectF(rect()), index, labels_.size()).toAlignedRect();
}

QSize SegmentedPicker::sizeHint() const
{
    return {width_, segmentedControlHeight};
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSegmentedControl(painter, QRectF(rect()), labels_, selected_, palette());
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    setSelectedIndex(segmentAt(event->position().x(), width(), labels_.size()));
}

} // namespace orvalis

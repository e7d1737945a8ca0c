#include "app/UI/Metrics/RangePicker.h"

#include "app/Core/Model/L10n.h"
#include "app/UI/Kit/SegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvalis {
namespace {

constexpr int pickerWidth = 280;

QList<HistoryRange> ranges()
{
    return allCases<HistoryRange>();
}

} // namespace

RangePicker::RangePicker(HistoryRange selected, QWidget* parent) : QWidget(parent), selected_(selected)
{
    setAccessibleName(L10n::tr("Range"));
    setFixedSize(pickerWidth, segmentedControlHeight);
    setCursor(Qt::PointingHandCursor);
}

void RangePicker::setSelected(HistoryRange range)
{
    if (range == selected_) return;
    selected_ = range;
    update();
    emit selectedChanged(range);
}

QRect RangePicker::segmentRect(HistoryRange range) const
{
    return orvalis::segmentRect(QRectF(rect()), ranges().indexOf(range), ranges().size()).toAlignedRect();
}

QSize RangePicker::sizeHint() const
{
    return {pickerWidth, segmentedControlHeight};
}

void RangePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStringList labels;
    for (const HistoryRange range : ranges()) labels.append(title(range));
    paintSegmentedControl(painter, QRectF(rect()), labels, ranges().indexOf(selected_), palette());
}

void RangePicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const qsizetype index = segmentAt(event->position().x(), width(), ranges().size());
    if (index >= 0) setSelected(ranges()[index]);
}

} // namespace orvalis

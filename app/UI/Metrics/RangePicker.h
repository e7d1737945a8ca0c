#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/History/HistoryRange.h"
#endif

#include <QWidget>

namespace orvalis {

// The segmented "Range" picker of a metric chart: one segment per range, in declared order.
class RangePicker final : public QWidget {
    Q_OBJECT
public:
    explicit RangePicker(HistoryRange selected = HistoryRange::live, QWidget* parent = nullptr);

    HistoryRange selected() const { return selected_; }
    void setSelected(HistoryRange range);
    QRect segmentRect(HistoryRange range) const;

    QSize sizeHint() const override;

signals:
    void selectedChanged(HistoryRange range);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    HistoryRange selected_;
};

} // namespace orvalis

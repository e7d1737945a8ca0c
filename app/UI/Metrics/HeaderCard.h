#pragma once

#include "app/UI/Metrics/MetricHeader.h"

#include <QWidget>

namespace orvalis {

// The content of a header's detail card, painted from the header: the per-core bars, memory
// by type, the volumes with their free space, or the batteries of connected devices.
class HeaderCardContent final : public QWidget {
public:
    explicit HeaderCardContent(QWidget* parent = nullptr);

    void setHeader(const MetricHeader& header);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What a change from `before` to `after` repaints: only the bars that moved when the card's
    // labels and colours hold still, and of a legend only the entries that changed or moved.
    QRegion changedArea(const MetricHeader& before, const MetricHeader& after) const;
    // The pixels of core `index`'s column (its bar and track, not its label).
    QRect coreColumn(qsizetype index, qsizetype count) const;
    // The pixels of the memory bar's track and capsules, along the top.
    QRect segmentTrackPixels() const;
    void paintCores(QPainter& painter, const QRegion& exposed) const;
    void paintVolumes(QPainter& painter) const;
    void paintDevices(QPainter& painter) const;

    MetricHeader header_;
};

} // namespace orvalis

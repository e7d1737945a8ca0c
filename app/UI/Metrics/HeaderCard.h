#pragma once

#include "app/UI/Metrics/CoreBars.h"
#include "app/UI/Metrics/MetricHeader.h"

#include <QWidget>

namespace orvalis {

// The content of a header's detail card, painted from the header: the per-core bars, memory
// by type, the volumes with their free space, or the batteries of connected devices.
class HeaderCardContent final : public QWidget {
public:
    explicit HeaderCardContent(QWidget* parent = nullptr);

    void setHeader(const MetricHeader& header);
    // What a screen reader reads for the card.
    static QString spokenCard(const MetricHeader& header);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

    // What the next paint covers opaquely itself, the colour behind included: the band of the
    // core columns while the card shows over a backdrop.
    QRegion opaqueArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What a change from `before` to `after` repaints: the span of the bars that moved when the
    // card's labels and colours hold still, and of a legend only the entries that changed or moved.
    QRegion changedArea(const MetricHeader& before, const MetricHeader& after) const;
    CoreBarsLayout coreLayout() const;
    // The pixels of the memory bar's track and capsules, along the top.
    QRect segmentTrackPixels() const;
    void paintCores(QPainter& painter, const QRegion& exposed) const;
    void paintVolumes(QPainter& painter) const;
    void paintDevices(QPainter& painter) const;

    MetricHeader header_;
};

} // namespace orvalis

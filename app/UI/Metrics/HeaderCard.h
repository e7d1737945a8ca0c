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
    void paintCores(QPainter& painter) const;
    void paintVolumes(QPainter& painter) const;
    void paintDevices(QPainter& painter) const;

    MetricHeader header_;
};

} // namespace orvalis

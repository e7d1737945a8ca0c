#pragma once

#include "app/UI/Metrics/MetricHeader.h"

#include <QWidget>

namespace orvalis {

// The "Top app" tile: caption, icon and name, the figure; grows with the row like a stat tile.
class TopAppTile final : public QWidget {
public:
    explicit TopAppTile(QWidget* parent = nullptr);

    void setTopApp(const MetricHeader::TopApp& app);
    const MetricHeader::TopApp& topApp() const { return app_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the tile's lines go: the caption, the icon with the name, the figure.
    struct Lines {
        QRectF caption;
        QRectF app;
        QRectF figure;
    };
    Lines lines() const;
    // The pixels a line may touch, across the whole tile.
    QRect linePixels(const QRectF& line) const;

    MetricHeader::TopApp app_;
};

} // namespace orvalis

#pragma once

#include "app/Core/History/HistoryPoint.h"
#include "app/UI/Popover/MenuBarTiles.h"

#include <QAbstractButton>
#include <QList>

namespace orvalis {

// One clickable tile of the popover's grid: caption with its symbol, the figure, and the detail
// with the live sparkline beside it.
class MenuBarTileView final : public QAbstractButton {
public:
    static constexpr int padding = 10;
    static constexpr int radius = 14;
    static constexpr QSize sparklineSize{54, 16};

    explicit MenuBarTileView(QWidget* parent = nullptr);

    // `points` is the tile's live series (ignored for tiles without one).
    void setTile(const MenuBarTile& tile, const QList<HistoryPoint>& points);
    const MenuBarTile& tile() const { return tile_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MenuBarTile tile_;
    QList<HistoryPoint> points_;
    bool hovered_ = false;
};

} // namespace orvalis

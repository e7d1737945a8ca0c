#pragma once

#include "app/Core/History/HistoryPoint.h"
#include "app/UI/Popover/MenuBarTiles.h"

#include "app/UI/Kit/PaintedButton.h"

#include <QFont>
#include <QList>

namespace orvalis {

// One clickable tile of the popover's grid: caption with its symbol, the figure, and the detail
// with the live sparkline beside it.
class MenuBarTileView final : public PaintedButton {
public:
    static constexpr int padding = 10;
    static constexpr int radius = 14;
    static constexpr QSize sparklineSize{54, 16};
    static constexpr int minimumSparklineWidth = 26;
    static constexpr int detailGap = 6;

    // The caption, figure and detail fonts.
    static QFont captionFont();
    static QFont valueFont();
    static QFont detailFont();
    // The sparkline's width beside `detail` in a content row `contentWidth` wide: the full width
    // while the detail leaves room, narrower (not below the minimum) so the detail shows whole.
    static qreal sparklineWidth(const QString& detail, qreal contentWidth);
    // The room the detail gets in that row, beside the sparkline when the tile has one.
    static qreal detailWidth(const MenuBarTile& tile, qreal contentWidth);

    explicit MenuBarTileView(QWidget* parent = nullptr);

    // `points` is the tile's live series (ignored for tiles without one).
    void setTile(const MenuBarTile& tile, const QList<HistoryPoint>& points);
    const MenuBarTile& tile() const { return tile_; }
    // The sparkline's points; not finite ones are left out of the line.
    const QList<HistoryPoint>& points() const { return points_; }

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

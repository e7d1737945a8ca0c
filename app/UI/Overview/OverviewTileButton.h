#pragma once

#include "app/Core/History/HistoryPoint.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/SeriesPlot.h"
#include "app/UI/Overview/OverviewTexts.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>

#include <functional>
#include <optional>

namespace orvalis {

// One "Right now" tile: the metric's glyph and title, its value and detail, and a sparkline of
// the last minutes. The whole rounded card is the button; it shrinks a little while pressed and
// brightens while the pointer is over it.
class OverviewTileButton final : public QAbstractButton {
public:
    static constexpr qreal radius = 16;
    static constexpr qreal padding = 14;
    static constexpr qreal glyphSize = 20;
    static constexpr qreal sparklineHeight = 40;
    static constexpr qreal pressedScale = 0.98;
    static constexpr qreal hoverBrightening = 0.03;

    explicit OverviewTileButton(QWidget* parent = nullptr);

    // What lies under the tile, painted by its page in the tile's coordinates over at least the
    // whole tile. `key` names everything that painting depends on (colours, the tile's place on
    // the page), or is empty while it changes from frame to frame. With one set the tile covers
    // its rectangle itself, so repainting a tile no longer repaints the page beneath it, and
    // the page and the card under the tile's contents are copied from one picture.
    struct Backdrop {
        std::function<QString()> key;
        std::function<void(QPainter&)> paint;
    };
    void setBackdrop(Backdrop backdrop);

    void setTile(const OverviewTile& tile, const QList<HistoryPoint>& points);
    const OverviewTile& tile() const { return tile_; }
    const QList<HistoryPoint>& points() const { return points_; }
    bool isHovering() const { return hovering_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Where each part of the tile is drawn, for the current size.
    struct Parts {
        QRectF bounds;
        QRectF header; // glyph, title and chevron
        QRectF texts;  // value and detail
        QRectF sparkline;
    };
    Parts layoutParts() const;
    static QRect paintedArea(const QRectF& part);
    // The value's and the detail's lines within the texts part.
    QRectF valueLine(const Parts& parts) const;
    QRectF detailLine(const Parts& parts) const;
    // A line's text as last changed and the width it is shown at in a line that wide.
    struct ShownWidth {
        QString text;
        qreal lineWidth = -1;
        qreal width = 0;
    };
    // What a line's text going from `before` to `after` changes on screen: both texts' extent.
    // `shown` remembers the new text's width for the next change.
    QRect lineChangeArea(const QRectF& line, const QFont& font, const QString& before, const QString& after,
                         ShownWidth& shown);
    void paintBackdrop(QPainter& painter) const;
    // The metric's colour in `palette`.
    QColor metricTint(const QPalette& palette) const;

    QFont titleFont_;
    QFont chevronFont_;
    QFont valueFont_;
    QFont detailFont_;
    // The value's and the detail's line heights, measured once: every pass lays the tile out.
    qreal valueHeight_;
    qreal detailHeight_;

    OverviewTile tile_;
    struct Tint {
        Metric metric;
        qint64 palette = 0;
        QColor colour;
    };
    mutable std::optional<Tint> tint_;
    ShownWidth valueWidth_;
    ShownWidth detailWidth_;
    QList<HistoryPoint> points_;
    SeriesPlot sparkline_;
    bool hovering_ = false;
    Backdrop backdrop_;
    PaintCache::KeptPicture backdropPicture_;
    // The backdrop picture's key and the parts it was put together from.
    struct PictureKey {
        QString backdrop;
        qint64 palette = 0;
        QString key;
    };
    PictureKey pictureKey_;
};

} // namespace orvalis

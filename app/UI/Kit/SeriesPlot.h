#pragma once

#include "app/Core/History/HistoryPoint.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>

class QPainter;

namespace orvalis {

// Where a series goes and how it looks: dates from `start` to `end` across `plot`, values from 0
// on its bottom edge to `top` on its top edge; the area under the line fades from `colour` at
// `areaTopOpacity` on the top of `fade` to clear on its bottom; nothing is drawn outside `clip`.
struct SeriesFrame {
    QRectF plot;
    Date start;
    Date end;
    double top = 1;
    QRectF fade;
    QRectF clip;
    QColor colour;
    qreal lineWidth = 1;
    qreal areaTopOpacity = 0;
    bool operator==(const SeriesFrame&) const = default;
};

// The device-pixel mapping of a frame's dates. Each date lands on a whole device pixel counted
// from the epoch, the end on the plot's right edge: two passes under the same scale then place
// every date they share the same whole number of device pixels apart, so a plot moved by that
// many keeps its pixels. A span that holds no instant puts every date in the middle.
struct SeriesMapping {
    qreal ratio = 1;          // device pixels per painter unit
    double pixelsPerSecond = 0;
    double endPixel = 0;      // the end's whole pixel, counted from the epoch
    qreal rightEdge = 0;      // the plot's right edge, in device pixels

    static SeriesMapping make(const SeriesFrame& frame, qreal ratio, double keptPixelsPerSecond = 0);
    // In painter units.
    qreal xFor(const SeriesFrame& frame, Date date) const;
    QList<QPointF> mapped(const SeriesFrame& frame, const QList<HistoryPoint>& points) const;
};

// Paints the area and the monotone line of `points` in `frame` straight onto the painter.
void paintSeries(QPainter& painter, const SeriesFrame& frame, const QList<HistoryPoint>& points);

// A series kept in a pixmap at the device's resolution, for a widget that repaints it on every
// pass. A pass that drops points at the front and adds some at the end under the same scale
// moves the pixmap by whole device pixels and draws only the strips at both ends whose curve
// changed; anything else draws the whole series again. A painter that rotates, shears or scales
// unevenly gets the series painted straight.
class SeriesPlot {
public:
    void paint(QPainter& painter, const SeriesFrame& frame, const QList<HistoryPoint>& points);
    // Where the last paint put `date`, in painter units; on `frame`'s plain mapping before any.
    qreal xFor(const SeriesFrame& frame, Date date) const;

    // How many paints drew the whole series, and how many moved it (the rest were blits).
    qint64 wholeDraws() const { return wholeDraws_; }
    qint64 scrolls() const { return scrolls_; }

private:
    bool scroll(const SeriesMapping& mapping, const QList<HistoryPoint>& points);
    void drawWhole(const SeriesMapping& mapping, const QList<HistoryPoint>& points);
    // Clears the device columns [left, right) of the pixmap and draws the part of the series there.
    void redrawColumns(const SeriesMapping& mapping, const QList<QPointF>& mapped, int left, int right);
    // Lowers the first row with ink to take in a line drawn up to `top` (painter units).
    void markInk(std::optional<qreal> top, qreal ratio);

    SeriesFrame frame_;
    SeriesMapping mapping_;
    QList<HistoryPoint> points_;
    QRect pixels_; // the pixmap's place, in device pixels from the painter's origin
    QPixmap pixmap_;
    int inkTop_ = 0; // the pixmap's first row with ink; the rows above are clear
    qint64 wholeDraws_ = 0;
    qint64 scrolls_ = 0;
};

} // namespace orvalis

#pragma once

// Where each piece of the line reaches down each pixel column, handed a piece at a time to
// `cover`, which adds what the piece covers there. Included by each route inside an unnamed
// namespace, as LineRasterLanes.h is, so each compiles it for its own instructions.
//
// Where each piece's capsule crosses each column's centre line: one interval, from the piece's
// band and its round ends, so no pixel outside the capsule is visited. A piece's far end is the
// next piece's near end, and what it covers there the next piece covers at least as well, from
// the same side: only the last piece rounds its far end.

#ifndef ORVALIS_LINE_RASTER_LANES
#error "include only from a route's own file"
#endif

template <typename Cover>
void measurePiecesWith(const LineMeasure& m, const Cover& cover)
{
    const int w = m.width;
    const int h = m.height;
    const qreal reach = m.reach;
    const qreal reachSquared = reach * reach;
    // In single precision, relative to each piece's start: a few hundredths of a pixel off only
    // for a piece that reaches far outside the picture.
    const float reachF = float(reach);
    const Reach within{reachF, reachF * reachF, reachF - 1, reachF >= 1 ? (reachF - 1) * (reachF - 1) : -1.0f};
    for (size_t i = 0; i + 1 < m.count; ++i) {
        const QPointF p = m.points[i];
        const qreal runX = m.points[i + 1].x() - p.x(); // never negative
        const qreal runY = m.points[i + 1].y() - p.y();
        const qreal lengthSquared = runX * runX + runY * runY;
        const qreal length = std::sqrt(lengthSquared);
        const qreal inverseLength = length > 0 ? 1 / length : 0;
        const bool last = i + 2 == m.count;
        const Piece piece{float(p.x()),
                          float(p.y()),
                          float(runX),
                          float(runY),
                          float(lengthSquared),
                          float(runY * inverseLength),
                          float(-runX * inverseLength),
                          last};
        size_t slices = 0;

        // Across the piece's band, y runs from centre - half to centre + half; level with a
        // point between its ends, from x · back + (0 or lengthSquared / runY) on.
        const bool slanted = runX > 0;
        const qreal slope = slanted ? runY / runX : 0;
        const qreal half = slanted ? reach * length / runX : 0;
        const qreal back = runY != 0 ? -runX / runY : 0;
        const qreal beyond = runY != 0 ? lengthSquared / runY : 0;
        const int firstColumn = int(std::clamp(std::ceil(p.x() - reach - 0.5), 0.0, qreal(w)));
        const int lastColumn = int(std::clamp(std::floor(p.x() + runX + reach - 0.5), -1.0, qreal(w - 1)));
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const qreal x = column + 0.5 - p.x(); // relative to the piece's start
            qreal low = INFINITY;
            qreal high = -INFINITY;
            if (slanted) {
                qreal from = x * slope - half;
                qreal to = x * slope + half;
                if (runY > 0) {
                    from = std::max(from, x * back);
                    to = std::min(to, x * back + beyond);
                } else if (runY < 0) {
                    from = std::max(from, x * back + beyond);
                    to = std::min(to, x * back);
                } else if (x < 0 || x > runX) {
                    to = -INFINITY;
                }
                if (from <= to) {
                    low = from;
                    high = to;
                }
            } else if (std::abs(x) < reach) {
                low = std::min<qreal>(0, runY); // upright: the side between its ends
                high = std::max<qreal>(0, runY);
            }
            const auto roundEnd = [&](qreal endX, qreal endY) {
                const qreal across = reachSquared - (x - endX) * (x - endX);
                if (across <= 0) return;
                const qreal root = std::sqrt(across);
                low = std::min(low, endY - root);
                high = std::max(high, endY + root);
            };
            roundEnd(0, 0);
            if (last) roundEnd(runX, runY);
            if (!(low <= high)) continue;
            const int firstRow = RasterLanes::ceilWithin(low + p.y() - 0.5, h);
            const int lastRow = RasterLanes::floorWithin(high + p.y() - 0.5, h - 1);
            if (firstRow > lastRow) continue;
            m.lineTop[column] = std::min(m.lineTop[column], firstRow);
            m.lineBottom[column] = std::max(m.lineBottom[column], lastRow + 1);
            const float centreX = float(column) + 0.5f - piece.startX;
            const float firstY = float(firstRow) + 0.5f - piece.startY;
            m.slices[slices++] = {centreX, firstY, centreX * piece.alongX + firstY * piece.alongY,
                                  centreX * piece.normalX + firstY * piece.normalY, lastRow - firstRow + 1,
                                  size_t(column) * size_t(h) + size_t(firstRow)};
        }
        cover(piece, within, m.slices, slices);
    }
}

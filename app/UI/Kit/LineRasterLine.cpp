#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <cmath>

// How much of each device pixel the line covers.

namespace orvalis {

using namespace RasterLanes;
using namespace LineRasterSteps;

void LineRaster::measureLine(qreal radius)
{
    const int w = width_;
    const int h = height_;
    // A pixel is covered by how far its centre lies inside the line's edge, up to one: each
    // piece reaches the pixel centres within `reach` of it, a capsule, and covers those within
    // `reach - 1` wholly.
    const qreal reach = radius + 0.5;
    const qreal reachSquared = reach * reach;

    // Where each piece's capsule crosses each column's centre line: one interval, from the
    // piece's band and its round ends, so no pixel outside the capsule is visited. A piece's far
    // end is the next piece's near end, and what it covers there the next piece covers at least
    // as well, from the same side: only the last piece rounds its far end.
    lineTop_.assign(size_t(w), h);
    lineBottom_.assign(size_t(w), 0);
    // Column by column, each column `h` rows; nought between paints, as composing clears what it
    // reads, so only what the pieces reach is visited. The ways are read only where a piece was.
    const size_t cells = size_t(w) * size_t(h) + widestGroup;
    if (lineBand_.size() < cells) {
        lineBand_.resize(cells, 0.0f);
        lineTowardsX_.resize(cells);
        lineTowardsY_.resize(cells);
    }
    clearUpperHalves(); // the fills above may have used the wide registers
    // In single precision, relative to each piece's start: a few hundredths of a pixel off only
    // for a piece that reaches far outside the picture.
    const float reachF = float(reach);
    const Reach within{reachF, reachF * reachF, reachF - 1, reachF >= 1 ? (reachF - 1) * (reachF - 1) : -1.0f};
    const Coverages coverages{lineBand_.data(), lineTowardsX_.data(), lineTowardsY_.data()};
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const QPointF p = points_[i];
        const qreal runX = points_[i + 1].x() - p.x(); // never negative
        const qreal runY = points_[i + 1].y() - p.y();
        const qreal lengthSquared = runX * runX + runY * runY;
        const qreal length = std::sqrt(lengthSquared);
        const qreal inverseLength = length > 0 ? 1 / length : 0;
        const bool last = i + 2 == points_.size();
        const Piece piece{float(p.x()),
                          float(p.y()),
                          float(runX),
                          float(runY),
                          float(lengthSquared),
                          float(runY * inverseLength),
                          float(-runX * inverseLength),
                          last};
        slices_.clear();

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
            const int firstRow = ceilWithin(low + p.y() - 0.5, h);
            const int lastRow = floorWithin(high + p.y() - 0.5, h - 1);
            if (firstRow > lastRow) continue;
            lineTop_[size_t(column)] = std::min(lineTop_[size_t(column)], firstRow);
            lineBottom_[size_t(column)] = std::max(lineBottom_[size_t(column)], lastRow + 1);
            const float centreX = float(column) + 0.5f - piece.startX;
            const float firstY = float(firstRow) + 0.5f - piece.startY;
            slices_.push_back({centreX, firstY, centreX * piece.alongX + firstY * piece.alongY,
                               centreX * piece.normalX + firstY * piece.normalY, lastRow - firstRow + 1,
                               size_t(column) * size_t(h) + size_t(firstRow)});
        }
        steps_->coverPiece(piece, within, slices_.data(), slices_.size(), coverages);
    }
}

} // namespace orvalis

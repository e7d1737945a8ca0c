#pragma once

// Where each piece of the line reaches down each pixel column, kept column by column, then
// handed a column at a time to the route's fold, which adds what the pieces there cover. Included
// by each route inside an unnamed namespace, as LineRasterLanes.h is, so each compiles it for
// its own instructions.
//
// Where each piece's capsule crosses each column's centre line: one interval, from the piece's
// band and its round ends, so no pixel outside the capsule is visited. A piece's far end is the
// next piece's near end, and what it covers there the next piece covers at least as well, from
// the same side: only the last piece rounds its far end.

#ifndef ORVALIS_LINE_RASTER_LANES
#error "include only from a route's own file"
#endif

// One piece's capsule as the columns see it, in double precision relative to the piece's start.
// Across the piece's band, y runs from x · slope - half to x · slope + half; level with a point
// between its ends, from x · back + (0 or beyond) on.
struct PieceReach {
    qreal startX = 0;
    qreal startY = 0;
    qreal runX = 0; // never negative
    qreal runY = 0;
    qreal reach = 0;
    qreal reachSquared = 0;
    qreal slope = 0;
    qreal half = 0;
    qreal back = 0;
    qreal beyond = 0;
    bool last = false; // rounds its far end too
    int height = 0;
};

// The rows from `firstRow` to `lastRow` that the piece's capsule reaches down the column whose
// centre lies `x` from the piece's start; none where lastRow < firstRow.
struct ColumnRows {
    int firstRow = 0;
    int lastRow = -1;
};

inline ColumnRows columnRows(const PieceReach& r, qreal x)
{
    qreal low = INFINITY;
    qreal high = -INFINITY;
    if (r.runX > 0) {
        qreal from = x * r.slope - r.half;
        qreal to = x * r.slope + r.half;
        if (r.runY > 0) {
            from = std::max(from, x * r.back);
            to = std::min(to, x * r.back + r.beyond);
        } else if (r.runY < 0) {
            from = std::max(from, x * r.back + r.beyond);
            to = std::min(to, x * r.back);
        } else if (x < 0 || x > r.runX) {
            to = -INFINITY;
        }
        if (from <= to) {
            low = from;
            high = to;
        }
    } else if (std::abs(x) < r.reach) {
        low = std::min<qreal>(0, r.runY); // upright: the side between its ends
        high = std::max<qreal>(0, r.runY);
    }
    const auto roundEnd = [&](qreal endX, qreal endY) {
        const qreal across = r.reachSquared - (x - endX) * (x - endX);
        if (across <= 0) return;
        const qreal root = std::sqrt(across);
        low = std::min(low, endY - root);
        high = std::max(high, endY + root);
    };
    roundEnd(0, 0);
    if (r.last) roundEnd(r.runX, r.runY);
    if (!(low <= high)) return {};
    return {RasterLanes::ceilWithin(low + r.startY - 0.5, r.height),
            RasterLanes::floorWithin(high + r.startY - 0.5, r.height - 1)};
}

// Where piece `i` keeps its slice of `column`, one it holds a slice in.
inline Slice& sliceAt(const LineMeasure& m, size_t i, int column)
{
    const ColumnRun& run = m.runs[column];
    return m.slices[run.slices + (i - run.firstPiece)];
}

// The slice of `column` from `firstRow` to `lastRow` that `piece` reaches.
inline Slice sliceOf(const Piece& piece, int column, int firstRow, int lastRow)
{
    const float centreX = float(column) + 0.5f - piece.startX;
    const float firstY = float(firstRow) + 0.5f - piece.startY;
    return {centreX,
            firstY,
            centreX * piece.alongX + firstY * piece.alongY,
            centreX * piece.normalX + firstY * piece.normalY,
            firstRow,
            lastRow - firstRow + 1};
}

// The slices of the columns piece `i` reaches, one column at a time.
struct ColumnByColumn {
    void operator()(const LineMeasure& m, const PieceReach& r, const Piece& piece, size_t i) const
    {
        for (int column = m.columns[i].first; column <= m.columns[i].last; ++column) {
            const ColumnRows rows = columnRows(r, column + 0.5 - r.startX);
            sliceAt(m, i, column) =
                rows.firstRow <= rows.lastRow ? sliceOf(piece, column, rows.firstRow, rows.lastRow) : Slice{};
        }
    }
};

// First every piece and its slices, as `Columns` finds them (ColumnByColumn does so); then
// column by column, the rows the line reaches there, and a `Fold` made from the line's reach
// adds what the pieces holding a slice in the column cover of them.
template <typename Fold, typename Columns>
void measurePiecesWith(const LineMeasure& m, const Columns& columns)
{
    const size_t pieces = m.count > 1 ? m.count - 1 : 0;
    const int h = m.height;
    const qreal reach = m.reach;
    const qreal reachSquared = reach * reach;
    for (size_t i = 0; i < pieces; ++i) {
        const QPointF p = m.points[i];
        const qreal runX = m.points[i + 1].x() - p.x(); // never negative
        const qreal runY = m.points[i + 1].y() - p.y();
        const qreal lengthSquared = runX * runX + runY * runY;
        const qreal length = std::sqrt(lengthSquared);
        const qreal inverseLength = length > 0 ? 1 / length : 0;
        const bool last = i + 1 == pieces;
        const Piece piece{float(p.x()),
                          float(p.y()),
                          float(runX),
                          float(runY),
                          float(lengthSquared),
                          float(runY * inverseLength),
                          float(-runX * inverseLength),
                          last};
        m.pieces[i] = piece;
        const bool slanted = runX > 0;
        const PieceReach pieceReach{p.x(),
                                    p.y(),
                                    runX,
                                    runY,
                                    reach,
                                    reachSquared,
                                    slanted ? runY / runX : 0,
                                    slanted ? reach * length / runX : 0,
                                    runY != 0 ? -runX / runY : 0,
                                    runY != 0 ? lengthSquared / runY : 0,
                                    last,
                                    h};
        columns(m, pieceReach, piece, i);
        const PieceColumns& reached = m.columns[i];
        for (int column = std::max(reached.first, reached.last + 1); column <= reached.held; ++column)
            sliceAt(m, i, column) = Slice{};
    }

    // In single precision, relative to each piece's start: a few hundredths of a pixel off only
    // for a piece that reaches far outside the picture.
    const float reachF = float(reach);
    const Fold fold(m, Reach{reachF, reachF * reachF, reachF - 1, reachF >= 1 ? (reachF - 1) * (reachF - 1) : -1.0f});
    for (int column = 0; column < m.width; ++column) {
        const ColumnRun& run = m.runs[column];
        int top = h;
        int bottom = 0;
        for (size_t k = run.slices; k < run.slices + (run.endPiece - run.firstPiece); ++k) {
            if (m.slices[k].rows <= 0) continue;
            top = std::min(top, m.slices[k].firstRow);
            bottom = std::max(bottom, m.slices[k].firstRow + m.slices[k].rows);
        }
        m.lineTop[column] = top;
        m.lineBottom[column] = bottom;
        if (top < bottom) fold(m, column, top, bottom);
    }
}

#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>

// How much of each device pixel the line covers.

namespace orvalis {

using namespace RasterLanes;
using namespace LineRasterSteps;

namespace {

// The first entry of `entries` on a widest group's bound in memory (the vector keeps a group's
// room for it).
float* onGroupBound(std::vector<float>& entries)
{
    constexpr size_t bound = widestGroup * sizeof(float);
    const size_t past = reinterpret_cast<quintptr>(entries.data()) % bound;
    return entries.data() + (past ? (bound - past) / sizeof(float) : 0);
}

} // namespace

void LineRaster::measureLine(qreal radius)
{
    const int w = width_;
    const int h = height_;
    // A pixel is covered by how far its centre lies inside the line's edge, up to one: each
    // piece reaches the pixel centres within `reach` of it, a capsule, and covers those within
    // `reach - 1` wholly.
    const qreal reach = radius + 0.5;

    lineTop_.resize(size_t(w));
    lineBottom_.resize(size_t(w));
    // Column by column, each column whole groups of rows that start on a group's bound in memory,
    // as the groups composing works on do. Nought between paints, as composing clears what it
    // reads, so only what the pieces reach is visited. A spare group past each column's rows lets
    // measuring and composing work out whole groups from any row.
    lineStride_ = (size_t(h) + widestGroup - 1) / widestGroup * widestGroup + widestGroup;
    const size_t cells = size_t(w) * lineStride_ + 2 * widestGroup;
    if (lineBand_.size() < cells) lineBand_.resize(cells, 0.0f);
    lineColumns_ = onGroupBound(lineBand_);

    // The columns each piece's capsule may reach, from its start's round end to its far end's,
    // and the pieces holding a slice in each column.
    const size_t pieces = points_.empty() ? 0 : points_.size() - 1;
    pieceColumns_.resize(pieces);
    int held = -1;
    for (size_t i = 0; i < pieces; ++i) {
        const qreal x = points_[i].x();
        const qreal runX = points_[i + 1].x() - x; // as measuring takes it
        const int first = ceilWithin(x - reach - 0.5, w);
        const int last = floorWithin(x + runX + reach - 0.5, w - 1);
        held = std::max(held, last);
        pieceColumns_[i] = {first, last, held};
    }
    columnRuns_.resize(size_t(w));
    size_t firstPiece = 0;
    size_t endPiece = 0;
    size_t slices = 0;
    for (int column = 0; column < w; ++column) {
        while (endPiece < pieces && pieceColumns_[endPiece].first <= column) ++endPiece;
        while (firstPiece < endPiece && pieceColumns_[firstPiece].held < column) ++firstPiece;
        columnRuns_[size_t(column)] = {firstPiece, endPiece, slices};
        slices += endPiece - firstPiece;
    }
    pieces_.resize(pieces);
    slices_.resize(slices);

    clearUpperHalves(); // the fills above may have used the wide registers
    steps_->measurePieces({points_.data(), points_.size(), w, h, lineStride_, reach, lineTop_.data(),
                           lineBottom_.data(), lineColumns_, pieceColumns_.data(), columnRuns_.data(), pieces_.data(),
                           slices_.data()});
}

} // namespace orvalis

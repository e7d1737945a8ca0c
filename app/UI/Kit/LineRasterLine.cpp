#include "app/UI/Kit/LineRaster.h"
#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <cmath>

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

    lineTop_.assign(size_t(w), h);
    lineBottom_.assign(size_t(w), 0);
    // Column by column, each column whole groups of rows that start on a group's bound in memory,
    // as the pieces' groups do: a group then reads whole what an earlier piece's group wrote, and
    // never straddles two cache lines. Nought between paints, as composing clears what it reads,
    // so only what the pieces reach is visited. The ways are read only where a piece was. A spare
    // group past each column's rows lets composing clear whole groups.
    lineStride_ = (size_t(h) + widestGroup - 1) / widestGroup * widestGroup + widestGroup;
    const size_t cells = size_t(w) * lineStride_ + 2 * widestGroup;
    if (lineBand_.size() < cells) {
        lineBand_.resize(cells, 0.0f);
        lineTowardsX_.resize(cells);
        lineTowardsY_.resize(cells);
    }
    slices_.resize(size_t(w) + 1); // a piece reaches at most every column once
    clearUpperHalves(); // the fills above may have used the wide registers
    lineColumns_ = onGroupBound(lineBand_);
    steps_->measurePieces({points_.data(), points_.size(), w, h, lineStride_, reach, lineTop_.data(),
                           lineBottom_.data(),
                           {lineColumns_, onGroupBound(lineTowardsX_), onGroupBound(lineTowardsY_)}, slices_.data()});
}

} // namespace orvalis

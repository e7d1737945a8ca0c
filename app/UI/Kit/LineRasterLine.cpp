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
    slices_.resize(size_t(w) + 1); // a piece reaches at most every column once
    clearUpperHalves(); // the fills above may have used the wide registers
    steps_->measurePieces({points_.data(), points_.size(), w, h, reach, lineTop_.data(), lineBottom_.data(),
                           {lineBand_.data(), lineTowardsX_.data(), lineTowardsY_.data()}, slices_.data()});
}

} // namespace orvalis

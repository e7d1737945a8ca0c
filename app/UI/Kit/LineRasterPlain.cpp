#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <cmath>

// The rasteriser's inner steps a row at a time: the reference the wider routes match, and the
// route where neither is there.

namespace orvalis::LineRasterSteps {
namespace {

#define ORVALIS_LINE_RASTER_LANES
#include "app/UI/Kit/LineRasterColumnReach.h"
#undef ORVALIS_LINE_RASTER_LANES

// What `piece` covers of the slice's row `k` rows below its first, and the way from the row's
// centre to the nearest point of the piece (a unit vector; zero where it covers the pixel
// wholly); false where it does not reach the row's centre.
bool coverRow(const Piece& piece, const Slice& slice, int k, const Reach& within, float& coverage, float& wayX,
              float& wayY)
{
    const float down = float(k);
    const float along = slice.alongAtFirst + down * piece.alongY;
    coverage = 1;
    wayX = 0;
    wayY = 0;
    if (along > 0 && along < piece.lengthSquared) {
        // Beside the piece: the distance is the one straight across it, no root needed.
        const float side = slice.sideAtFirst + down * piece.normalY;
        const float distance = std::abs(side);
        if (distance >= within.reach) return false;
        if (distance > within.partly) {
            coverage = within.reach - distance;
            if (side > 0) {
                wayX = -piece.normalX;
                wayY = -piece.normalY;
            } else if (side < 0) {
                wayX = piece.normalX;
                wayY = piece.normalY;
            }
        }
        return true;
    }
    // Off one end: the distance to that end.
    if (along > 0 && !piece.roundsFarEnd) return false;
    const float y = slice.firstY + down;
    const float endX = along > 0 ? piece.alongX - slice.x : -slice.x;
    const float endY = along > 0 ? piece.alongY - y : -y;
    const float squared = endX * endX + endY * endY;
    if (squared >= within.squared) return false;
    if (squared > within.wholeSquared) {
        const float distance = std::sqrt(squared);
        coverage = within.reach - distance;
        const float inverse = distance > 0 ? 1 / distance : 0;
        wayX = endX * inverse;
        wayY = endY * inverse;
    }
    return true;
}

// Adds what the pieces reaching a column cover there, row by row, each row's pieces in order.
class RowFold {
public:
    RowFold(const LineMeasure&, const Reach& within) : within_(within) {}

    void operator()(const LineMeasure& m, int column, int top, int bottom) const
    {
        float* const out = m.coverages + size_t(column) * m.columnStride;
        const ColumnRun& run = m.runs[column];
        for (int row = top; row < bottom; ++row) {
            float covered = 0;
            float towardsX = 0;
            float towardsY = 0;
            for (size_t i = run.firstPiece; i < run.endPiece; ++i) {
                const Slice& slice = sliceAt(m, i, column);
                const int k = row - slice.firstRow;
                float coverage = 0;
                float wayX = 0;
                float wayY = 0;
                if (k < 0 || k >= slice.rows || !coverRow(m.pieces[i], slice, k, within_, coverage, wayX, wayY))
                    continue;
                if (covered == 0) {
                    covered = coverage;
                    towardsX = wayX;
                    towardsY = wayY;
                    continue;
                }
                // A wholly covered pixel stays so; otherwise the pieces' ways decide what adds.
                if (covered >= 1 || coverage >= 1) {
                    covered = 1;
                    continue;
                }
                // The cosine of the angle between the ways to the two pieces.
                const float opposite = std::clamp(-(wayX * towardsX + wayY * towardsY), 0.0f, 1.0f);
                const float weaker = std::min(covered, coverage);
                if (coverage > covered) {
                    towardsX = wayX;
                    towardsY = wayY;
                }
                covered = std::min(1.0f, std::max(covered, coverage) + opposite * weaker);
            }
            out[row] = covered;
        }
    }

private:
    const Reach within_;
};

void measurePieces(const LineMeasure& line)
{
    measurePiecesWith<RowFold>(line, ColumnByColumn());
}

void coverArea(float* band, int top, int rows, const std::array<float, areaSamples>& heights, float bottom)
{
    for (int k = 0; k < rows; ++k) {
        const float rowTop = float(top + k);
        const float rowBottom = std::min(rowTop + 1, bottom);
        float covered = 0;
        for (const float height : heights)
            covered += std::min(1.0f, std::max(0.0f, rowBottom - std::max(rowTop, height)));
        band[k] = covered / areaSamples;
    }
}

// Coverages and colours never fall below 0; rounding may lift a sum a hair above 1.
quint32 channel(float value)
{
    return quint32(std::min(value, 1.0f) * 255 + 0.5f);
}

void blendColumn(const BlendColumn& c)
{
    for (int row = c.from; row < c.to; ++row) {
        const float lineShare = c.lineCoverage[row];
        c.lineCoverage[row] = 0;
        const float area = row < c.areaTop    ? 0.0f
                           : row < c.areaFull ? c.areaBand[row - c.areaTop]
                                              : c.areaShare * c.rowAboveBaseline[row];
        const float under = area * (1 - c.line[3] * lineShare);
        quint32 pixel = 0;
        for (size_t i = 0; i < 4; ++i)
            pixel |= channel(c.line[i] * lineShare + (*c.rowArea)[i][row] * under) << (8 * i);
        *reinterpret_cast<QRgb*>(c.first + row * c.stride) = pixel;
    }
}

void fillPlainRows(const PlainRows& p)
{
    for (int row = 0; row < p.height; ++row) {
        if (row == p.clearRows && row < p.firstPlainRow) row = p.firstPlainRow;
        if (row >= p.height) break;
        QRgb* const line = reinterpret_cast<QRgb*>(p.bits + row * p.stride);
        for (int column = 0; column < p.width; ++column) {
            if (row < p.clearAbove[column]) line[column] = 0;
            else if (row >= p.plainFrom[column]) line[column] = p.rowPlain[row];
        }
    }
}

} // namespace

const Route& plainRoute()
{
    static const Route route{measurePieces, coverArea, blendColumn, fillPlainRows};
    return route;
}

} // namespace orvalis::LineRasterSteps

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

void coverArea(const AreaColumns& a)
{
    for (int column = 0; column < a.width; ++column) {
        const int top = a.top[column];
        const float* const heights = a.heights + size_t(column) * areaSamples;
        float* const band = a.band + a.offset[column];
        for (int k = 0; k < a.full[column] - top; ++k) {
            const float rowTop = float(top + k);
            const float rowBottom = std::min(rowTop + 1, a.bottom);
            float covered = 0;
            for (size_t i = 0; i < areaSamples; ++i)
                covered += std::min(1.0f, std::max(0.0f, rowBottom - std::max(rowTop, heights[i])));
            band[k] = covered / areaSamples;
        }
    }
}

// Coverages and colours never fall below 0; rounding may lift a sum a hair above 1.
quint32 channel(float value)
{
    return quint32(std::min(value, 1.0f) * 255 + 0.5f);
}

void blendColumns(const BlendColumns& c)
{
    for (int column = 0; column < c.width; ++column) {
        float* const lineCoverage = c.lineCoverage + size_t(column) * c.lineStride;
        const float* const band = c.areaBand + c.areaOffset[column];
        const int areaTop = c.areaTop[column];
        const int areaFull = c.areaFull[column];
        const int to = c.plainFrom[column];
        uchar* const first = c.bits + size_t(column) * sizeof(QRgb);
        for (int row = c.clearAbove[column]; row < to; ++row) {
            const float lineShare = lineCoverage[row];
            lineCoverage[row] = 0;
            const float area = row < areaTop    ? 0.0f
                               : row < areaFull ? band[row - areaTop]
                                                : c.areaShare[column] * c.rowAboveBaseline[row];
            const float under = area * (1 - c.line[3] * lineShare);
            quint32 pixel = 0;
            for (size_t i = 0; i < 4; ++i)
                pixel |= channel(c.line[i] * lineShare + (*c.rowArea)[i][row] * under) << (8 * i);
            *reinterpret_cast<QRgb*>(first + row * c.stride) = pixel;
        }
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

void settleRow(const GroundRow& row)
{
    settleRowFrom(row, 0);
}

} // namespace

const Route& plainRoute()
{
    static const Route route{measurePieces, coverArea, fillPlainRows, blendColumns, settleRow};
    return route;
}

} // namespace orvalis::LineRasterSteps

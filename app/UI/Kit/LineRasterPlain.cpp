#include "app/UI/Kit/LineRasterSteps.h"
#include "app/UI/Kit/RasterLanes.h"

#include <algorithm>
#include <cmath>

// The rasteriser's inner steps a row at a time: the reference the wider routes match, and the
// route where neither is there.

namespace orvalis::LineRasterSteps {
namespace {

// Adds what `piece` covers of the slice's rows, row by row.
void coverRows(const Piece& piece, const Slice& slice, const Reach& within, const Coverages& out)
{
    const float x = slice.x;
    const float firstY = slice.firstY;
    const float alongAtFirst = slice.alongAtFirst;
    const float sideAtFirst = slice.sideAtFirst;
    const int rows = slice.rows;
    float* const band = out.band + slice.start;
    float* const towardsX = out.towardsX + slice.start;
    float* const towardsY = out.towardsY + slice.start;
    for (int k = 0; k < rows; ++k) {
        const float down = float(k);
        const float along = alongAtFirst + down * piece.alongY;
        float coverage = 1;
        float wayX = 0;
        float wayY = 0;
        if (along > 0 && along < piece.lengthSquared) {
            // Beside the piece: the distance is the one straight across it, no root needed.
            const float side = sideAtFirst + down * piece.normalY;
            const float distance = std::abs(side);
            if (distance >= within.reach) continue;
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
        } else {
            // Off one end: the distance to that end.
            if (along > 0 && !piece.roundsFarEnd) continue;
            const float y = firstY + down;
            const float endX = along > 0 ? piece.alongX - x : -x;
            const float endY = along > 0 ? piece.alongY - y : -y;
            const float squared = endX * endX + endY * endY;
            if (squared >= within.squared) continue;
            if (squared > within.wholeSquared) {
                const float distance = std::sqrt(squared);
                coverage = within.reach - distance;
                const float inverse = distance > 0 ? 1 / distance : 0;
                wayX = endX * inverse;
                wayY = endY * inverse;
            }
        }
        float& covered = band[k];
        if (covered == 0) {
            covered = coverage;
            towardsX[k] = wayX;
            towardsY[k] = wayY;
            continue;
        }
        // A wholly covered pixel stays so; otherwise the pieces' ways decide what adds.
        if (covered >= 1 || coverage >= 1) {
            covered = 1;
            continue;
        }
        // The cosine of the angle between the ways to the two pieces.
        const float opposite = std::clamp(-(wayX * towardsX[k] + wayY * towardsY[k]), 0.0f, 1.0f);
        const float weaker = std::min(covered, coverage);
        if (coverage > covered) {
            towardsX[k] = wayX;
            towardsY[k] = wayY;
        }
        covered = std::min(1.0f, std::max(covered, coverage) + opposite * weaker);
    }
}

#define ORVALIS_LINE_RASTER_LANES
#include "app/UI/Kit/LineRasterColumnReach.h"
#undef ORVALIS_LINE_RASTER_LANES

// What one piece covers, row by row.
class RowCover {
public:
    RowCover(const Piece& piece, const Reach& within) : piece_(piece), within_(within) {}
    void cover(const Slice& slice, const Coverages& whole) const { coverRows(piece_, slice, within_, whole); }

private:
    const Piece piece_;
    const Reach within_;
};

void measurePieces(const LineMeasure& line)
{
    measurePiecesWith<RowCover>(line, ColumnByColumn());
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

} // namespace

const Route& plainRoute()
{
    static const Route route{measurePieces, coverArea, fillPlainRows, blendColumns};
    return route;
}

} // namespace orvalis::LineRasterSteps

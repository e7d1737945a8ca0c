#pragma once

// The line rasteriser's inner steps, the ones that touch every pixel, in one table per route: a
// plain one, one four rows at a time (SSE2, always there on x86-64) and one eight rows at a time
// (AVX2, where the processor has it). Every route gives the same coverages and pixels to the
// last bit: the same single-precision steps in the same order, lane by lane, never fused.

#include <QtGlobal>
#include <QPointF>
#include <QRgb>

#include <array>
#include <cstddef>

namespace orvalis::LineRasterSteps {

// Rows a route may work out at once, at most. Bands keep this many spare entries past their
// end, so the last group of a column may write rows it does not own.
constexpr size_t widestGroup = 8;

// Samples across each pixel column for the area's edge: steep edges lie under the line, so a
// few are enough.
constexpr int areaSamples = 4;

// How far the line reaches from its middle, squared, from where it covers a pixel's centre only
// partly, and within what squared distance it covers one wholly.
struct Reach {
    float reach = 0;
    float squared = 0;
    float partly = 0;
    float wholeSquared = 0;
};

// One piece of the line, relative to its start: its run, its squared length and its unit normal.
struct Piece {
    float startX = 0;
    float startY = 0;
    float alongX = 0;
    float alongY = 0;
    float lengthSquared = 0;
    float normalX = 0;
    float normalY = 0;
    bool roundsFarEnd = false;
};

// The pixel columns a piece of the line reaches, from `first` to `last` (none where last < first).
// It holds a slice, if an empty one, in each column from its first up to `held`, the furthest
// any piece up to it reaches (a piece's last column may lie a rounding before the one of the
// piece before it): the pieces holding a slice in a column then follow one another.
struct PieceColumns {
    int first = 0;
    int last = -1;
    int held = -1;
};

// The pieces holding a slice in one pixel column, from `firstPiece` to before `endPiece`, and
// where the first one's slice is kept in the line's slices; the others' follow it in order.
struct ColumnRun {
    size_t firstPiece = 0;
    size_t endPiece = 0;
    size_t slices = 0;
};

// The rows of one pixel column a piece reaches: the column's centre and the first row's centre
// relative to the piece's start, how far along and across the piece that centre lies (both
// change linearly down the column), the first row and how many (none for a column the piece's
// capsule passes between two rows' centres).
struct Slice {
    float x = 0;
    float firstY = 0;
    float alongAtFirst = 0;
    float sideAtFirst = 0;
    int firstRow = 0;
    int rows = 0;
};

// The line in the picture's device pixels, how far it reaches from its middle, where to keep
// each column's first row it reaches and the row below its last (the height and nought where it
// reaches none), and its coverages of every pixel, column by column, each column a
// whole number of widest groups long from a widest group's bound in memory. Per piece, the
// columns it reaches, and room for the piece itself; per column, the run of pieces holding a
// slice there; and room for the slices.
struct LineMeasure {
    const QPointF* points = nullptr;
    size_t count = 0;
    int width = 0;
    int height = 0;
    size_t columnStride = 0; // entries from one column's row 0 to the next's
    qreal reach = 0;
    int* lineTop = nullptr;
    int* lineBottom = nullptr;
    float* coverages = nullptr;
    const PieceColumns* columns = nullptr;
    const ColumnRun* runs = nullptr;
    Piece* pieces = nullptr;
    Slice* slices = nullptr;
};

// The area's partly covered rows, column by column: column c's from top[c] to full[c], into `band`
// from offset[c] on, each the share of the row that lies under the area, whose top at the
// column's samples is heights[c * areaSamples + k] (infinitely low where there is no area) and
// which ends at `bottom`. The band has room for a whole group past each column's last row, which
// the next column's rows then replace.
struct AreaColumns {
    const float* heights = nullptr;
    const int* top = nullptr;
    const int* full = nullptr;
    const int* offset = nullptr;
    float* band = nullptr;
    int width = 0;
    float bottom = 0;
};

// A premultiplied colour in a QRgb's byte order in memory: blue, green, red, alpha.
using Channels = std::array<float, 4>;

// The picture's pixel columns, each blended where the line and the area meet, from its first
// row that is not clear to its first plain one: the line's coverages (left nought for the next
// paint, and nought for a widest group past each column's last row, which may be cleared too),
// the area's, and the rows' area colours channel by channel. In column c the area covers nothing
// above areaTop[c], then what the band holds from areaOffset[c] on for its rows from there, and
// from areaFull[c] on its share of each row above the baseline. Everything indexed by row is
// readable for a widest group past the last row; each column's band a group before its first
// and past its last.
struct BlendColumns {
    Channels line;
    float* lineCoverage = nullptr; // the first column's row 0
    size_t lineStride = 0;         // entries from one column's row 0 to the next's
    const float* areaBand = nullptr;
    const int* areaOffset = nullptr;
    const int* areaTop = nullptr;
    const int* areaFull = nullptr;
    const float* areaShare = nullptr;
    const float* rowAboveBaseline = nullptr;
    const std::array<const float*, 4>* rowArea = nullptr;
    const int* clearAbove = nullptr;
    const int* plainFrom = nullptr;
    int width = 0;
    uchar* bits = nullptr; // the first column's pixel in row 0
    qsizetype stride = 0;
};

// The rows of a picture that are clear (above the line and the area) or plain (wholly under the
// area, one colour per row): per column, the first row that is not clear and the first plain one.
// The rows between are blended afterwards, and may be filled with anything first.
struct PlainRows {
    const int* clearAbove = nullptr;
    const int* plainFrom = nullptr;
    const QRgb* rowPlain = nullptr;
    int width = 0;
    int height = 0;
    int clearRows = 0;     // no column is clear below these
    int firstPlainRow = 0; // nor plain above this
    int clearEverywhere = 0; // every column is clear above this row
    int plainEverywhere = 0; // and plain from this one on
    uchar* bits = nullptr;
    qsizetype stride = 0;
};

// One row of a run of a picture's pixel columns over an opaque ground, settled in place: each
// pixel the ground's where the row lies above the column's first that is not clear, the plain
// colour over the ground's from the column's first plain row on, and between them the blended
// pixel over the ground's.
struct GroundRow {
    QRgb* out = nullptr;
    const QRgb* under = nullptr;
    const QRgb* plainOver = nullptr;
    const int* clearAbove = nullptr;
    const int* plainFrom = nullptr;
    size_t width = 0;
    int row = 0;
};

// Premultiplied `source` over an opaque pixel, to the bit as Qt blends it: each channel of
// `under` times 255 less the source's alpha, divided by 255 with Qt's rounding, added to the
// source's.
inline QRgb sourceOver(QRgb source, QRgb under)
{
    const quint32 alpha = 255 - qAlpha(source);
    quint32 redBlue = (under & 0xff00ff) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 alphaGreen = ((under >> 8) & 0xff00ff) * alpha;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return source + (alphaGreen | redBlue);
}

// The pixels of a ground row from `c` on, one at a time.
inline void settleRowFrom(const GroundRow& r, size_t c)
{
    for (; c < r.width; ++c) {
        if (r.row < r.clearAbove[c])
            r.out[c] = r.under[c];
        else if (r.row >= r.plainFrom[c])
            r.out[c] = r.plainOver[c];
        else
            r.out[c] = sourceOver(r.out[c], r.under[c]);
    }
}

struct Route {
    // Works out the line's coverages from its pieces and the columns each reaches.
    void (*measurePieces)(const LineMeasure& line);
    // The share of each partly covered row that lies under the area.
    void (*coverArea)(const AreaColumns& area);
    void (*fillPlainRows)(const PlainRows& rows);
    void (*blendColumns)(const BlendColumns& columns);
    void (*settleRow)(const GroundRow& row);
};

const Route& plainRoute();
const Route* fourRowRoute();  // none without SSE2
const Route* eightRowRoute(); // none where the processor lacks AVX2

} // namespace orvalis::LineRasterSteps

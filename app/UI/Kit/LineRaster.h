#pragma once

#include "app/UI/Kit/LineRasterSteps.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPoint>
#include <QPolygonF>
#include <QRect>
#include <QRectF>

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace orvalis {

// Paints a chart's series, the area between a line and its baseline in a vertical gradient and
// the line over it with round ends and joins, by working out every device pixel's coverage
// here and blending the finished picture once at whole device pixels. The area is exact in
// height and sampled a few times across each pixel; the line's coverage comes from each pixel
// centre's distance to the nearest piece of the line, so joins are round and a translucent
// line is not darker where pieces meet. A chart repaints on every pass, and Qt's rasteriser
// spends many times as long on the same pixels (a gradient fill even wakes its thread pool).
class LineRaster {
public:
    struct Series {
        QPolygonF line;         // x never decreasing
        qreal baselineY = 0;    // the area reaches down to here
        QLinearGradient area;   // vertical, in the painter's coordinates
        QColor lineColour;
        qreal lineWidth = 1;
        QRectF frame;           // nothing is drawn outside it
    };

    // What lies under a series where the caller knows it: the device pixels under the frame as
    // the device shows them before the series, opaque, which the caller keeps while they hold,
    // and the device pixels of the picture that may be painted opaque, the series over those
    // pixels, and copied rather than blended. Pixels outside that part are blended as without a
    // ground: whatever the caller draws there between the ground and the series stays under it.
    class Ground {
    public:
        // `under` is Format_RGB32, its first pixel on device pixel `origin`.
        void setUnder(QImage under, QPoint origin);
        const QImage& under() const { return under_; }
        QPoint origin() const { return origin_; }

        QRect opaque; // device pixels, for the next paint

    private:
        friend class LineRaster;
        QImage under_;
        QPoint origin_;
        // The under pixels with a row's plain area colour blended over them, and that colour
        // per row of `under_`; none for a row not blended yet.
        QImage plainOver_;
        std::vector<std::optional<QRgb>> plainOverColour_;
    };

    // Paints `series`, or paints nothing and returns false where it cannot: a painter that
    // rotates, shears or scales unevenly, a line that turns back in x or has a point that is not
    // a number, fewer than two points, a gradient that is not vertical, or a frame too large.
    // The caller then draws it with `paintWithQt`. Over `ground`, where given, its opaque part
    // is painted opaque.
    static bool paint(QPainter& painter, const Series& series, Ground* ground = nullptr);
    // The device pixels `paint` would paint on: empty where nothing of the series lies in the
    // frame, none where it cannot paint.
    static std::optional<QRect> pictureRect(const QPainter& painter, const Series& series);
    // How many paints so far painted part of their picture opaque over a ground.
    static qint64 opaquePaints();
    // Paints `series` through Qt's rasteriser, under any painter.
    static void paintWithQt(QPainter& painter, const Series& series);

    // How the pixels are worked out: a row at a time, four (SSE2) or eight (AVX2) at once. All
    // give the same pixels; the widest the processor has is taken unless a test asks for another.
    enum class Route { plain, fourRows, eightRows };
    static std::vector<Route> routesHere();
    // Takes `route` from the next paint on; false, and nothing changes, where it is not here.
    static bool useRoute(Route route);

private:
    struct Placement;
    static std::optional<Placement> placed(const QPainter& painter, const Series& series);
    void rasterise(const Series& series, const Placement& place, Ground* ground, const QRect& opaque);
    void sampleArea();
    void measureArea(qreal baseline);
    void measureLine(qreal radius);
    void compose(const Series& series, const Placement& place, qreal baseline, Ground* ground, const QRect& opaque);
    // The clear and plain pixels of `part` of the picture, as without a ground.
    void fillPlainPart(const QRect& part);
    // For the ground's opaque `part`: the plain colour of each of its rows over the ground's,
    // made where it is not yet; once blended, every pixel of the part over the ground.
    void blendPlainOverGround(const QRect& part, Ground& ground, const Placement& place);
    // Groups the part's columns in runs to settle over the ground; how many of the part's pixels
    // lie in the runs' rows that are neither all clear nor all plain.
    qint64 groundRuns(const QRect& part);
    void settleOverGround(const QRect& part, const Ground& ground, const Placement& place);
    // The picture on the painter's device: `opaque` copied, the rest blended; or the ground's
    // pixels copied there and the whole picture blended.
    void show(QPainter& painter, const Placement& place, const QRect& opaque, const Ground* ground) const;

    const LineRasterSteps::Route* steps_ = nullptr; // the route of the paint under way
    int width_ = 0;
    int height_ = 0;
    std::vector<QPointF> points_; // the line in the picture's device pixels

    std::vector<double> areaSampleY_; // the line's height at each sample, areaSamples a column
    std::vector<float> areaHeights_;  // the area's top at each sample, infinitely low where it has none
    // Per pixel column: the area's first row, the first row below the line in every sample, the
    // share of samples the line spans, and where the column's partly covered rows start in
    // areaBand_; the line's first row and the row below its last.
    std::vector<int> areaTop_;
    std::vector<int> areaFull_;
    std::vector<float> areaShare_;
    std::vector<int> areaOffset_;
    std::vector<float> areaBand_;
    std::vector<int> lineTop_;
    std::vector<int> lineBottom_;
    // The line's coverage of every pixel, column by column, nought between paints.
    std::vector<float> lineBand_;
    size_t lineStride_ = 0;         // entries per column: the rows, rounded up to whole groups
    float* lineColumns_ = nullptr;  // the first column's row 0 in lineBand_, on a group's bound
    // Per piece of the line, the columns it reaches and the piece as measuring sees it; per
    // column, the pieces holding a slice there; the slices, column by column.
    std::vector<LineRasterSteps::PieceColumns> pieceColumns_;
    std::vector<LineRasterSteps::Piece> pieces_;
    std::vector<LineRasterSteps::ColumnRun> columnRuns_;
    std::vector<LineRasterSteps::Slice> slices_;

    // What the per-row colours depend on.
    struct RowKey {
        QGradientStops stops;
        qreal gradientTop = 0;
        qreal gradientBottom = 0;
        int top = 0;
        qreal dy = 0;
        qreal scale = 0;
        qreal baseline = 0;
        int rows = -1;
        bool operator==(const RowKey&) const = default;
    };
    RowKey rowKey_;
    std::array<std::vector<float>, 4> rowArea_; // premultiplied blue, green, red, alpha, channel by channel
    std::vector<float> rowAboveBaseline_;
    std::vector<QRgb> rowPlain_;
    // Per column: the first row that is not clear, and the first wholly under the area alone.
    std::vector<int> clearAbove_;
    std::vector<int> plainFrom_;
    // The same for a part of the picture, from its first row.
    std::vector<int> partClearAbove_;
    std::vector<int> partPlainFrom_;
    // Per run of columns settled over a ground: their first row that is not clear, at the
    // least, and their first plain row, at the most.
    std::vector<int> runClearFrom_;
    std::vector<int> runPlainFrom_;
    bool groundCopied_ = false; // the last picture is blended over a copy of the ground

    QImage image_; // reused; only its top-left width_ x height_ is drawn
};

} // namespace orvalis

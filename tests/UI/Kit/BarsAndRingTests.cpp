/*
 * Tests the geometry and painting of the meter bar, segment bar, score ring and stat tile. The
 * pure sizing functions are checked against tables that include zero, negative, NaN and infinite
 * inputs. The score ring is painted into transparent images, and pixels are counted outside its
 * square and on its line. A ring from the pixmap cache is compared with a directly painted one.
 * Animation behaviour is driven through the global Animations switch, which these tests set
 * explicitly and leave off when they finish.
 */
#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/ScoreRing.h"
#include "app/UI/Kit/SegmentBar.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "tests/support/ChannelDifference.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvalis {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MeterBar, FillWidthStaysInsideTrackAndShowsAtLeastADot)
{
    struct Case {
        double fraction;
        std::optional<qreal> expected;
    };
    // Track 200, dot 6: nothing for zero, negative or NaN; 0.001 gives 0.2 px, raised to the 6 px
    // dot; 0.5 gives 100; anything above 1, infinity included, stops at the full 200.
    const Case cases[] = {
        {0, std::nullopt}, {-0.5, std::nullopt}, {nan, std::nullopt}, {0.001, 6.0}, {0.5, 100.0},
        {1, 200.0},        {2, 200.0},           {inf, 200.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meterFillWidth(c.fraction, 200, 6), c.expected) << "fraction " << c.fraction;
    }
}

// Each segment is named s0, s1, … in order and drawn in red; only the values differ between cases.
QList<SegmentBar::Segment> segments(std::initializer_list<double> values)
{
    QList<SegmentBar::Segment> list;
    int i = 0;
    for (double v : values) list.append({QStringLiteral("s%1").arg(i++), v, Qt::red});
    return list;
}

TEST(SegmentBar, CapsuleWidths)
{
    struct Case {
        const char* name;
        QList<SegmentBar::Segment> segments;
        std::optional<double> total;
        QList<qreal> expected;
    };
    // Track 400 with 3 px taken off each capsule: {1, 3} are quarters, so 100 − 3 = 97 and 300 − 3
    // = 297. A total of 0.5 is divided as 1, so 0.5 → 200 − 3 = 197. A share of 1 px minus 3 is
    // clamped to 0. A total of 2 with two values of 2 gives 397 each, past the track.
    const Case cases[] = {
        {"no segments", {}, std::nullopt, {}},
        {"all zero keeps an empty track", segments({0, 0}), std::nullopt, {0, 0}},
        {"shares of the sum", segments({1, 3}), std::nullopt, {97, 297}},
        {"a total below 1 divides by 1", segments({0.5}), 0.5, {197}},
        {"a share under the gap draws nothing", segments({1, 399}), std::nullopt, {0, 396}},
        {"a small total runs past the track", segments({2, 2}), 2.0, {397, 397}},
        {"non-finite values draw nothing", segments({nan, 1, inf}), std::nullopt, {0, 397, 0}},
        {"a non-finite total draws nothing", segments({1}), inf, {0}},
    };
    for (const auto& c : cases) {
        const QList<qreal> widths = segmentCapsuleWidths(c.segments, c.total, 400);
        // The size check is fatal so the loop below never indexes past either list.
        ASSERT_EQ(widths.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << c.name;
    }
}

TEST(SegmentBar, EachCapsuleEndsWhereItsShareEnds)
{
    // Shares 10, 30 and 60 of 500 end at 50, 200 and 500, so the capsules end at 47, 197 and 497.
    const auto list = segments({10, 30, 60});
    const QList<qreal> widths = segmentCapsuleWidths(list, std::nullopt, 500);
    qreal end = 0;
    double sum = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        sum += list[i].value;
        end += widths[i];
        EXPECT_NEAR(end, sum / 100 * 500 - 3, 1e-9);
        // The 3 px gap after each capsule brings the running end back to the boundary of the next
        // share.
        end += 3;
    }
}

TEST(ScoreRing, ScoreColourRamp)
{
    using Style::NamedColor;
    // Boundaries at 50, 75 and 90, checked from both sides.
    const std::pair<int, NamedColor> cases[] = {
        {0, NamedColor::red},    {49, NamedColor::red},   {50, NamedColor::orange}, {74, NamedColor::orange},
        {75, NamedColor::mint},  {89, NamedColor::mint},  {90, NamedColor::green},  {100, NamedColor::green},
    };
    for (const auto& [score, colour] : cases) EXPECT_EQ(Style::scoreColor(score), colour) << score;
}

TEST(ScoreRing, ArcIsAtLeastADotAndAtMostTheRing)
{
    // Zero and NaN still draw a 0.001 sliver; the score is divided by 100 and capped at a full
    // ring, so 250 gives 1.
    EXPECT_DOUBLE_EQ(scoreRingArcFraction(0), 0.001);
    EXPECT_DOUBLE_EQ(scoreRingArcFraction(nan), 0.001);
    EXPECT_DOUBLE_EQ(scoreRingArcFraction(42), 0.42);
    EXPECT_DOUBLE_EQ(scoreRingArcFraction(100), 1.0);
    EXPECT_DOUBLE_EQ(scoreRingArcFraction(250), 1.0);
}

// A ring of `side` drawn into the middle of a larger transparent image, so anything drawn
// outside its square shows up instead of being cut.
QImage ringPicture(qreal side, qreal lineWidth, int score, bool showsLabel, const QPalette& palette)
{
    // A 20 px margin on every side, so side + 40 in each direction.
    QImage image(int(side) + 40, int(side) + 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintScoreRing(painter, QRectF(20, 20, side, side), score, score, lineWidth, showsLabel, palette);
    return image;
}

TEST(ScoreRing, LineShadowAndLabelStayInsideTheirSquareAtEverySize)
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    // The popover header, the overview and the share card; 100 is the widest label.
    const std::pair<qreal, qreal> sizes[] = {{52, 6}, {150, 14}, {220, 22}};
    for (const auto& [side, lineWidth] : sizes) {
        const QImage ring = ringPicture(side, lineWidth, 100, false, palette);
        const QImage labelled = ringPicture(side, lineWidth, 100, true, palette);
        const QPointF centre(20 + side / 2, 20 + side / 2);
        const QRectF square(20, 20, side, side);
        const ScoreRingLayout layout = scoreRingLayout(square, lineWidth, QStringLiteral("100"));
        // The inner edge of the stroke: the circle's radius less half the line width.
        const qreal innerEdge = layout.circle.width() / 2 - lineWidth / 2;
        int outside = 0;
        int labelPixels = 0;
        int labelOnLine = 0;
        for (int y = 0; y < ring.height(); ++y) {
            for (int x = 0; x < ring.width(); ++x) {
                // Pixels are tested at their centres against the square and the circle.
                const QPointF pixel(x + 0.5, y + 0.5);
                if (qAlpha(ring.pixel(x, y)) > 0 && !square.contains(pixel)) ++outside;
                // Pixels that differ between the labelled and the unlabelled ring belong to the
                // label; any beyond the inner edge overlap the line.
                if (ring.pixel(x, y) == labelled.pixel(x, y)) continue;
                ++labelPixels;
                if (std::hypot(pixel.x() - centre.x(), pixel.y() - centre.y()) > innerEdge) ++labelOnLine;
            }
        }
        EXPECT_EQ(outside, 0) << "ring " << side;
        EXPECT_GT(labelPixels, 0) << "ring " << side;
        EXPECT_EQ(labelOnLine, 0) << "ring " << side;
        // Shrunk only as far as it must: still a readable size in the smallest ring.
        EXPECT_GE(layout.labelFont.pixelSize(), qRound(0.6 * 3.4 * lineWidth)) << "ring " << side;
    }
}

// A ring from the pixmap cache lands on the pixels a ring painted straight covers, wherever its
// square lies within a device pixel, and a ring of another score, size, scale or look is never
// taken for one kept before: each case is painted after the others filled the cache.
TEST(ScoreRing, ACachedRingShowsWhatAStraightPaintShows)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, QColor(0xEB, 0xEB, 0xF0));
    // Each case changes one thing from the first: the score, a fractional score with its rounded
    // colour score, palette, device pixel ratio, sub-pixel corner, or ring size.
    const struct Case {
        qreal score;
        int colourScore;
        qreal side;
        qreal ratio;
        QPointF corner;
        QPalette palette;
    } cases[] = {
        {82, 82, 150, 1, {10, 10}, QPalette()},   {83, 83, 150, 1, {10, 10}, QPalette()},
        {82.5, 83, 150, 1, {10, 10}, QPalette()}, {82, 82, 150, 1, {10, 10}, dark},
        {82, 82, 150, 2, {10, 10}, QPalette()},   {82, 82, 150, 1, {10.25, 10.5}, QPalette()},
        {82, 82, 52, 2, {10.5, 10}, QPalette()},  {40, 40, 52, 1, {10, 10}, dark},
    };
    // In the second round every case is painted after all the others are already cached, so a
    // cache key that ignored score, size, ratio, palette or position would return the wrong ring.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const auto render = [&](bool cached) {
                // The logical size is 180×180; the image holds that many pixels times the ratio.
                QImage image(QSize(180, 180) * c.ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(c.ratio);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                const QRectF square(c.corner, QSizeF(c.side, c.side));
                const QString label = QString::number(c.colourScore);
                // The bool overload is the cached path under test; the straight paint gets an
                // explicit layout and label for the same ring.
                if (cached) paintScoreRing(painter, square, c.score, c.colourScore, c.side / 10, true, c.palette);
                else
                    paintScoreRing(painter, scoreRingLayout(square, c.side / 10, label), c.score, c.colourScore,
                                   c.side / 10, label, c.palette);
                return image;
            };
            // A difference of at most 2, as channelsApart measures it, allows for anti-aliasing
            // rounding between the two routes.
            EXPECT_LE(test::channelsApart(render(true), render(false)), 2)
                << c.score << " in " << c.side << " at " << c.ratio << "x, round " << round;
        }
    }
}

TEST(ScoreRing, JumpsToTheNewScoreWhileAnimationsAreOff)
{
    // Animations are a process-wide switch, so it is set here rather than trusted from an earlier
    // test.
    Animations::setEnabled(false);
    ScoreRing ring(40, 6, true);
    ring.setScore(95);
    EXPECT_EQ(ring.score(), 95);
    EXPECT_DOUBLE_EQ(ring.displayedScore(), 95);
}

// Frames too small to see are left out, but the ring must still come to rest on the score.
TEST(ScoreRing, ASmallChangeComesToRestOnTheScore)
{
    // A one-point change from 50 to 51 tests that skipped tiny frames still end exactly on the
    // score; animations are switched off again afterwards for later tests.
    Animations::setEnabled(true);
    ScoreRing ring(50, 14, true);
    ring.resize(150, 150);
    ring.setScore(51);
    QElapsedTimer waited;
    waited.start();
    // Exact equality is intended: stopping near 51 would keep the loop running until the 10 s
    // limit.
    while (ring.displayedScore() != 51 && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Animations::setEnabled(false);
    EXPECT_DOUBLE_EQ(ring.displayedScore(), 51);
}

TEST(StatTile, ValueShrinksToNoLessThanSeventyPercent)
{
    // 26 px is the full size and 26 × 0.7 = 18.2 px the floor; a 10 px width cannot fit the text
    // and gets exactly the floor.
    EXPECT_DOUBLE_EQ(statTileValuePixelSize(QStringLiteral("42%"), 200), 26);
    const qreal squeezed = statTileValuePixelSize(QStringLiteral("1,234,567.89 GB"), 150);
    EXPECT_LT(squeezed, 26);
    EXPECT_GE(squeezed, 26 * 0.7);
    EXPECT_DOUBLE_EQ(statTileValuePixelSize(QStringLiteral("1,234,567.89 GB"), 10), 26 * 0.7);
}

TEST(StatTile, TileWithoutDetailIsAsHighAsOneWithDetail)
{
    // The only difference between the two tiles is the optional detail line.
    StatTile with({QStringLiteral("CPU"), QStringLiteral("12%"), QStringLiteral("8 cores"), Qt::blue});
    StatTile without({QStringLiteral("CPU"), QStringLiteral("12%"), std::nullopt, Qt::blue});
    EXPECT_EQ(with.sizeHint().height(), without.sizeHint().height());
}

} // namespace
} // namespace orvalis

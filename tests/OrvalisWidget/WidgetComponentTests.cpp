/*
 * Tests the widget's drawing components. Pure helpers (ring arc fraction, spark scale top, bar
 * fill width, tile appearance and titles) are checked against tables of edge inputs. Painting goes
 * through test::renderWith, which hands a canvas and frame to the callback and returns the image
 * with the texts and link regions drawn. Tests can then ask what text appeared, in what colour,
 * and which page a point links to.
 */
#include "OrvalisWidget/Components/Bar.h"
#include "OrvalisWidget/Components/MetricTile.h"
#include "OrvalisWidget/Components/Spark.h"
#include "OrvalisWidget/Components/WidgetRing.h"
#include "OrvalisWidget/Provider/PageLink.h"
#include "WidgetRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvalis {
namespace {

using test::renderWith;

TEST(WidgetRing, ArcFractionIsAtLeastADotAndAtMostTheCircle)
{
    // Scores are clamped to 0–100 and divided by 100, with a floor of 0.001 so zero or below still
    // leaves a dot: -5 gives 0.001, 120 gives 1.0.
    const std::pair<int, qreal> cases[] = {{0, 0.001}, {-5, 0.001}, {50, 0.5}, {100, 1.0}, {120, 1.0}};
    for (const auto& [score, fraction] : cases) EXPECT_DOUBLE_EQ(WidgetRing::arcFraction(score), fraction) << score;
}

TEST(Spark, TopOfScale)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        QList<double> points;
        std::optional<double> maxValue;
        double top;
    };
    // Without a given top the scale sits 15% above the largest point, 4 × 1.15 = 4.6; all-zero or
    // no points fall to 0.0001, and a positive finite top is used as is.
    const Case cases[] = {
        {{2, 4, 3}, std::nullopt, 4.6},
        {{0, 0, 0}, std::nullopt, 0.0001},
        {{}, std::nullopt, 0.0001},
        {{2, 4, 3}, 100.0, 100},
        // A top from the file that would give no scale falls back to the data's own.
        {{2, 4, 3}, -1.0, 4.6},
        {{2, 4, 3}, 0.0, 4.6},
        {{2, 4, 3}, nan, 4.6},
        {{2, 4, 3}, infinity, 4.6},
    };
    for (const Case& c : cases) EXPECT_NEAR(Spark::yTop(c.points, c.maxValue), c.top, 1e-12);
}

TEST(Spark, DrawsNothingBelowTwoPointsAndStaysInItsFrame)
{
    const QColor blue(Qt::blue);
    // An empty or one-point series must leave the frame fully transparent, compared pixel by pixel
    // with a blank image.
    for (const QList<double>& points : {QList<double>{}, QList<double>{5}}) {
        const auto drawn = renderWith({60, 20}, [&](WidgetCanvas& canvas, const QRectF& rect) {
            Spark{points, blue, std::nullopt, false}.paint(canvas, rect);
        });
        QImage blank(60, 20, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        EXPECT_EQ(drawn.image, blank);
    }
    // A top below the data: the line is cut at the frame, not drawn over its neighbours.
    const QList<double> high{50, 80, 60};
    // The spark gets the lower half of a 60×40 image and a top of 1.0 under data of 50 to 80, so
    // unclipped the line would run into the upper half; row 5 must stay transparent.
    const auto drawn = renderWith({60, 40}, [&](WidgetCanvas& canvas, const QRectF&) {
        Spark{high, blue, 1.0, false}.paint(canvas, QRectF(0, 20, 60, 20));
    });
    for (int x = 0; x < 60; ++x) EXPECT_EQ(qAlpha(drawn.image.pixel(x, 5)), 0) << x;
}

TEST(Bar, FillWidth)
{
    // Width is fraction × 100 clamped to 100 with a minimum of 3: 0.01 gives 1, raised to 3, and
    // negative or NaN also give 3.
    const std::pair<double, qreal> cases[] = {{0, 3},   {-1, 3}, {0.5, 50}, {1.5, 100},
                                              {1, 100}, {0.01, 3}, {std::numeric_limits<double>::quiet_NaN(), 3}};
    for (const auto& [fraction, width] : cases) EXPECT_DOUBLE_EQ(Bar::fillWidth(fraction, 100), width) << fraction;
}

TEST(MetricTile, UnknownPageShowsAsNetwork)
{
    // An unrecognised page such as gpu falls back to the network symbol in teal; titles match page
    // names exactly, so "Memory" with a capital is unknown.
    const auto look = MetricTile::appearance(QStringLiteral("gpu"));
    EXPECT_EQ(look.symbol, QStringLiteral("network"));
    EXPECT_EQ(look.color, Style::NamedColor::teal);
    const auto cases = {std::pair{"cpu", "CPU"}, {"memory", "Memory"}, {"disk", "Disk"}, {"Memory", "Network"}};
    for (const auto& [page, title] : cases) {
        const WidgetSnapshot::Tile tile{QString::fromLatin1(page), {}, {}, {}, {}};
        EXPECT_EQ(MetricTile::title(tile), QString::fromLatin1(title)) << page;
    }
}

TEST(MetricTile, CompactHidesTheDetailAndTheTileLinksToItsPage)
{
    const WidgetSnapshot::Tile tile{QStringLiteral("gpu"), QStringLiteral("12%"), QStringLiteral("of 8 GB"), {1, 2, 3},
                                    std::nullopt};
    // Compact mode drops the detail, while the value and fallback title stay; the link still
    // carries the raw page gpu, not the shown title.
    for (const bool compact : {false, true}) {
        const auto drawn = renderWith({120, 90}, [&](WidgetCanvas& canvas, const QRectF& rect) {
            MetricTile{tile, false, 16, compact}.paint(canvas, rect);
        });
        EXPECT_NE(drawn.text(QStringLiteral("Network")), nullptr);
        EXPECT_NE(drawn.text(QStringLiteral("12%")), nullptr);
        EXPECT_EQ(drawn.text(QStringLiteral("of 8 GB")) != nullptr, !compact);
        EXPECT_EQ(drawn.pageAt({60, 45}), QStringLiteral("gpu"));
        // layout must agree with what paint drew about the detail.
        EXPECT_EQ((MetricTile{tile, false, 16, compact}.layout({0, 0, 120, 90}).detail.has_value()), !compact);
    }
}

TEST(MetricTile, TintedHeaderUsesTheSecondaryStyle)
{
    const WidgetSnapshot::Tile tile{QStringLiteral("cpu"), QStringLiteral("12%"), {}, {}, std::nullopt};
    const QPalette palette = QApplication::palette();
    for (const bool tinted : {false, true}) {
        const auto drawn = renderWith({120, 90}, [&](WidgetCanvas& canvas, const QRectF& rect) {
            MetricTile{tile, tinted, 16, false}.paint(canvas, rect);
        });
        ASSERT_NE(drawn.text(QStringLiteral("CPU")), nullptr);
        // The style's hue, deepened as far as the tile's ground needs.
        const QColor style = tinted ? Style::secondaryText(palette) : Style::color(Style::NamedColor::blue, palette);
        const QColor shown = drawn.text(QStringLiteral("CPU"))->color;
        // Tinted headers are checked by saturation because a grey has no defined hue in QColor;
        // untinted ones keep blue's hue whatever darkening applied.
        if (tinted) EXPECT_LT(shown.hsvSaturation(), 32) << "a grey, not the page's colour";
        else EXPECT_EQ(shown.hsvHue(), style.hsvHue());
    }
}

TEST(PageLink, LinksAreThePageUnchangedAndBadPagesGetNone)
{
    EXPECT_EQ(WidgetShared::pageURL(QStringLiteral("devServers")), QUrl(QStringLiteral("orvalis://page/devServers")));
    EXPECT_EQ(WidgetShared::pageURL(QStringLiteral("overview")).toString(), QStringLiteral("orvalis://page/overview"));
    const auto drawn = renderWith({100, 100}, [&](WidgetCanvas& canvas, const QRectF& rect) {
        PageLink{QStringLiteral("overview")}.paint(canvas, rect);
        // The second link lies inside the first but its page is not usable, so it gets no region,
        // leaving one region and the centre mapped to overview.
        PageLink{QStringLiteral("not a page%")}.paint(canvas, rect.adjusted(10, 10, -10, -10));
    });
    EXPECT_EQ(drawn.regions.size(), 1);
    EXPECT_EQ(drawn.pageAt({50, 50}), QStringLiteral("overview"));
}

} // namespace
} // namespace orvalis

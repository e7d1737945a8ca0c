// A machine without a graphics device or a power reading ("-bare" scenes): what nobody measured
// is shown as absent, never as a zero figure or a flat line at zero.
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Overview/OverviewTileButton.h"
#include "app/UI/Popover/MenuBarTileView.h"
#include "tests/UI/Gallery/SceneWalk.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis {
namespace {

std::vector<gallery::Scene> bareScenes()
{
    std::vector<gallery::Scene> bare;
    for (const gallery::Scene& scene : gallery::scenes())
        if (scene.name.endsWith(QLatin1String("-bare"))) bare.push_back(scene);
    return bare;
}

bool unmeasured(Metric metric)
{
    return metric == Metric::gpu || metric == Metric::energy;
}

// The charts of the unmeasured sources with a point they would draw, by what they chart.
QStringList drawnLines(QWidget& root)
{
    QStringList drawn;
    const auto check = [&drawn](const QString& what, Metric metric, const QList<HistoryPoint>& points) {
        if (!unmeasured(metric)) return;
        for (const HistoryPoint& point : points) {
            if (!std::isfinite(point.value)) continue;
            drawn.append(QStringLiteral("%1 draws %2").arg(what).arg(point.value));
            return;
        }
    };
    // Not every one of these widgets declares its own meta-object, so qobject_cast cannot tell them.
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (const auto* chart = dynamic_cast<const MetricChart*>(widget)) {
            check(QStringLiteral("chart"), chart->metric(), chart->points());
        } else if (const auto* tile = dynamic_cast<const OverviewTileButton*>(widget)) {
            check(tile->tile().title + QStringLiteral(" tile"), tile->tile().metric, tile->points());
        } else if (const auto* tile = dynamic_cast<const MenuBarTileView*>(widget); tile && tile->tile().series) {
            check(tile->tile().title + QStringLiteral(" tile"), *tile->tile().series, tile->points());
        }
    }
    return drawn;
}

TEST(GalleryUnmeasured, ThereAreBareScenesOfEveryView)
{
    QStringList names;
    for (const gallery::Scene& scene : bareScenes()) names.append(scene.name);
    for (const char* expected : {"overview-bare", "popover-bare", "metric-gpu-bare", "metric-energy-bare"})
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected;
}

class GalleryBareScene : public testing::TestWithParam<gallery::Scene> {};

TEST_P(GalleryBareScene, ShowsNoZeroForWhatIsNotMeasured)
{
    // "0 %", "0%", "0.0 W", "0 W", a percentage or wattage of zero however written; "10 %" is no
    // zero. No figure the bare machine measures is a zero percentage or wattage.
    static const QRegularExpression zero(QStringLiteral("(?<![\\d.,])0(?:[.,]0+)?\\s?(?:%|W\\b)"));
    std::unique_ptr<QWidget> root = test::showScene(GetParam());
    QStringList wrong;
    for (const QString& text : test::shownTexts(*root)) {
        if (zero.match(text).hasMatch()) wrong.append(QStringLiteral("\"%1\"").arg(text));
    }
    wrong += drawnLines(*root);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(u"\n"));
}

INSTANTIATE_TEST_SUITE_P(Scenes, GalleryBareScene, testing::ValuesIn(bareScenes()), test::sceneTestName);

} // namespace
} // namespace orvalis

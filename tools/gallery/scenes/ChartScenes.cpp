// Scenes of the charts: a metric chart per metric, with and without a readout, and sparklines.
#include "app/Core/Values/Format.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/ChartAccessibility.h"
#include "app/UI/Kit/MetricChart.h"
#include "app/UI/Kit/Sparkline.h"
#include "app/UI/Kit/Style.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace orvalis::gallery {
namespace {

// A fixed start, so the pictures do not change from run to run.
constexpr double start = 1'700'000'000;

// Makes count points step seconds apart from the fixed start; the two sines sum to at most 1.6 in
// size, so dividing by 1.6 keeps each value within base ± amplitude, and negatives are clamped to
// 0.
QList<HistoryPoint> wave(int count, double step, double base, double amplitude)
{
    QList<HistoryPoint> points;
    for (int i = 0; i < count; ++i) {
        const double v = base + amplitude * (std::sin(i * 0.45) + 0.6 * std::sin(i * 1.3 + 1)) / 1.6;
        points.append({Date::fromSecondsSince1970(start + i * step), std::max(0.0, v)});
    }
    return points;
}

// A chart with the pointer resting over one of its points.
MetricChart* hovered(MetricChart* chart, qsizetype index, int width)
{
    // Resizes first so layoutForSize maps the point's date to an x at the final width, then sends
    // a buttonless move at y 60 there; an index past the end takes the last point, so 287 of 288
    // is the last.
    chart->resize(width, chart->height());
    const auto& points = chart->points();
    const qreal x = chart->layoutForSize().xFor(points[std::min(index, points.size() - 1)].date);
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 60), chart->mapToGlobal(QPointF(x, 60)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
    return chart;
}

// Charts in titled cards, one under the other.
std::unique_ptr<QWidget> cardColumn(std::initializer_list<std::pair<QString, MetricChart*>> charts)
{
    // The widget takes the layout, and each card takes its chart, so the returned widget owns
    // everything built here.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    for (const auto& [title, chart] : charts) {
        // Named by its summary, as the pages name theirs.
        exposeAsChart(chart);
        // Each chart's accessible name is its summary with values formatted for that chart's own
        // metric.
        chart->setAccessibleName(chartSummary(title, chart->points(),
                                              [metric = chart->metric()](double v) { return Format::value(v, metric); }));
        auto* card = new Card(title);
        card->addContent(chart);
        column->addWidget(card);
    }
    auto widget = std::make_unique<QWidget>();
    widget->setLayout(column);
    return widget;
}

// CPU around 22 ± 18 over 150 points two seconds apart, hovered at point 70; memory near 0.3 GiB ±
// 0.05 GiB and not hovered.
std::unique_ptr<QWidget> liveChartsScene()
{
    constexpr double GiB = 1073741824.0;
    return cardColumn({
        {QStringLiteral("CPU — live"), hovered(new MetricChart(wave(150, 2, 22, 18), Metric::cpu, 180), 70, 580)},
        {QStringLiteral("Memory — idle floor"), new MetricChart(wave(150, 2, 0.3 * GiB, 0.05 * GiB), Metric::memory, 180)},
    });
}

std::unique_ptr<QWidget> historyChartsScene()
{
    // 84 points two hours apart span seven days; point 20 is NaN, so the energy chart has one
    // missing value, and it is hovered at its first point while the day of network (288 points 300
    // s apart) is hovered at its last.
    QList<HistoryPoint> gaps = wave(84, 7200, 9, 7);
    gaps[20].value = std::nan("");
    return cardColumn({
        {QStringLiteral("Network — 24 h"),
         hovered(new MetricChart(wave(288, 300, 2'000'000, 1'800'000), Metric::network, 180), 287, 580)},
        {QStringLiteral("Energy — 7 d, one missing value"), hovered(new MetricChart(gaps, Metric::energy, 180), 0, 580)},
    });
}

// Draws each row as a 54x16 and a 200x40 sparkline: a fixed maximum of 100, a scale of its own,
// all zeros and no points.
std::unique_ptr<QWidget> sparklinesScene()
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    // Read when the scene is built, after render has set the application palette, so light and
    // dark pictures get their own metric colours.
    const QPalette palette = QApplication::palette();
    struct Row {
        const char* label;
        QList<HistoryPoint> points;
        Metric metric;
        std::optional<double> maxValue;
    };
    const Row rows[] = {
        {"cpu, scale 100", wave(30, 2, 30, 25), Metric::cpu, 100.0},
        {"memory, own scale", wave(30, 2, 8e9, 1e9), Metric::memory, std::nullopt},
        {"all zero", wave(30, 2, 0, 0), Metric::network, std::nullopt},
        {"no points", {}, Metric::disk, std::nullopt},
    };
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label)), row, 0);
        auto* small = new Sparkline(r.points, Style::metricColor(r.metric, palette), r.maxValue);
        small->setFixedSize(54, 16);
        grid->addWidget(small, row, 1);
        auto* tall = new Sparkline(r.points, Style::metricColor(r.metric, palette), r.maxValue);
        tall->setFixedSize(200, 40);
        grid->addWidget(tall, row, 2);
        ++row;
    }
    auto widget = std::make_unique<QWidget>();
    widget->setLayout(grid);
    return widget;
}

// Kit chart scenes are registered with sizes fitting two 180 px charts in cards, or four sparkline
// rows.
const Registration charts{{
    {QStringLiteral("kit-charts-live"), {620, 540}, liveChartsScene},
    {QStringLiteral("kit-charts-history"), {620, 540}, historyChartsScene},
    {QStringLiteral("kit-sparklines"), {460, 230}, sparklinesScene},
}};

} // namespace
} // namespace orvalis::gallery

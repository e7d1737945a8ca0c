#include "app/UI/Kit/StatTile.h"
#include "app/UI/Metrics/HeaderCard.h"
#include "app/UI/Metrics/TopAppTile.h"
#include "tests/support/PaintedRegion.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace orvalis {
namespace {

using test::PaintedRegion;

struct Step {
    const char* name;
    std::function<void()> change;
    bool partial; // repaints less than the whole widget
};

// Shows `widget` as a window, then takes each step: the window must look as if painted whole,
// and the steps that change one line or bar repaint only part of it.
void expectPartialRepaintsShowTheWhole(QWidget& widget, const QList<Step>& steps)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    PaintedRegion painted(&widget);
    const auto onScreen = [&] {
        return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const Step& step : steps) {
        painted.take();
        step.change();
        QCoreApplication::processEvents();
        const QRegion region = painted.take();
        EXPECT_FALSE(region.isEmpty()) << step.name;
        if (step.partial) {
            EXPECT_NE(region, QRegion(widget.rect())) << step.name;
        }
        EXPECT_EQ(onScreen(), widget.grab().toImage().convertToFormat(QImage::Format_RGB32)) << step.name;
    }
}

TEST(HeaderRepaint, StatTileLines)
{
    StatTile tile({QStringLiteral("Now"), QStringLiteral("38%"), QStringLiteral("Average today 2%"), Qt::blue});
    tile.resize(180, tile.sizeHint().height());
    const auto change = [&](auto edit) {
        return [&tile, edit] {
            StatTileContent content = tile.content();
            edit(content);
            tile.setContent(content);
        };
    };
    expectPartialRepaintsShowTheWhole(
        tile, {
                  {"value", change([](StatTileContent& c) { c.value = QStringLiteral("7%"); }), true},
                  {"longer value", change([](StatTileContent& c) { c.value = QStringLiteral("100.0 GB of 128 GB"); }), true},
                  {"tint", change([](StatTileContent& c) { c.tint = Qt::red; }), true},
                  {"detail", change([](StatTileContent& c) { c.detail = QStringLiteral("8 cores"); }), true},
                  {"no detail", change([](StatTileContent& c) { c.detail.reset(); }), true},
                  {"label", change([](StatTileContent& c) { c.label = QStringLiteral("System"); }), true},
                  {"palette",
                   [&] {
                       QPalette palette = tile.palette();
                       palette.setColor(QPalette::Window, QColor(30, 30, 34));
                       palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
                       tile.setPalette(palette);
                   },
                   false},
              });
}

TEST(HeaderRepaint, TopAppTileLines)
{
    TopAppTile tile;
    tile.resize(180, tile.sizeHint().height());
    const auto set = [&](QString name, QString figure) {
        return [&tile, name, figure] { tile.setTopApp({std::nullopt, name, name, figure}); };
    };
    expectPartialRepaintsShowTheWhole(tile, {
                                                {"first app", set(QStringLiteral("editor"), QStringLiteral("14%")), true},
                                                {"figure", set(QStringLiteral("editor"), QStringLiteral("9%")), true},
                                                {"other app", set(QStringLiteral("a-much-longer-name"), QStringLiteral("9%")), true},
                                            });
}

TEST(HeaderRepaint, CardBarsAndLegend)
{
    HeaderCardContent card;
    card.resize(400, 100);
    MetricHeader cores;
    cores.card = MetricHeader::Card::cores;
    for (int i = 0; i < 4; ++i)
        cores.cores.append({10.0 * i, 2 + 10.0 * i,
                            i < 2 ? MetricHeader::CoreKind::performance : MetricHeader::CoreKind::efficiency});
    MetricHeader memory;
    memory.card = MetricHeader::Card::memoryByType;
    memory.segments = {{QStringLiteral("App"), 4, Style::NamedColor::blue, 1},
                       {QStringLiteral("Wired"), 2, Style::NamedColor::orange, 1}};
    memory.segmentTotal = 16;
    const auto show = [&](const MetricHeader& header) { return [&card, header] { card.setHeader(header); }; };
    MetricHeader moved = cores;
    moved.cores[1].height = 40;
    MetricHeader relabelled = moved;
    relabelled.cores[3].kind = MetricHeader::CoreKind::performance;
    MetricHeader unlabelled = relabelled;
    for (MetricHeader::CoreBar& bar : unlabelled.cores) bar.kind = MetricHeader::CoreKind::unknown;
    MetricHeader used = memory;
    used.segments[0].value = 9;
    MetricHeader renamed = used;
    renamed.segments[1].label = QStringLiteral("Compressed");
    // As a pass changes them: a figure in a label with its share, the entries after it moving.
    MetricHeader passed = renamed;
    passed.segments[0].label = QStringLiteral("App 9.25 GB");
    passed.segments[0].value = 9.25;
    MetricHeader recoloured = passed;
    recoloured.segments[1].color = Style::NamedColor::pink;
    recoloured.segments[1].label = QStringLiteral("Wired");
    expectPartialRepaintsShowTheWhole(card, {
                                                {"cores", show(cores), false},
                                                {"one bar", show(moved), true},
                                                {"a label", show(relabelled), false},
                                                {"kinds unknown", show(unlabelled), false},
                                                {"memory", show(memory), false},
                                                {"a share", show(used), true},
                                                {"a legend entry", show(renamed), true},
                                                {"a label and its share", show(passed), true},
                                                {"a colour and a shorter label", show(recoloured), true},
                                            });
}

// Cores of unknown kind carry no "P" or "E": the card keeps no line for them.
TEST(HeaderRepaint, CoresOfUnknownKindHaveNoLabelLine)
{
    HeaderCardContent card;
    MetricHeader header;
    header.card = MetricHeader::Card::cores;
    header.cores = {{50, 30, MetricHeader::CoreKind::unknown}, {20, 12, MetricHeader::CoreKind::unknown}};
    card.setHeader(header);
    EXPECT_EQ(card.sizeHint().height(), qCeil(MetricHeader::coreColumnHeight));
    header.cores[1].kind = MetricHeader::CoreKind::efficiency;
    card.setHeader(header);
    EXPECT_GT(card.sizeHint().height(), qCeil(MetricHeader::coreColumnHeight));
}

} // namespace
} // namespace orvalis

#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Metrics/HeaderCard.h"
#include "app/UI/Metrics/TopAppTile.h"
#include "tests/support/ChannelDifference.h"
#include "tests/support/PaintedRegion.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvalis {
namespace {

using test::PaintedRegion;

struct Step {
    const char* name;
    std::function<void()> change;
    bool partial; // repaints less than the whole widget
};

// Shows `widget` as a window, then takes each step: the window must look as if painted whole,
// and the steps that change one line or bar repaint only part of `part` (the widget itself
// unless given).
void expectPartialRepaintsShowTheWhole(QWidget& widget, const QList<Step>& steps, QWidget* part = nullptr)
{
    if (!part) part = &widget;
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();
    PaintedRegion painted(part);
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
            EXPECT_NE(region, QRegion(part->rect())) << step.name;
        }
        EXPECT_EQ(onScreen(), widget.grab().toImage().convertToFormat(QImage::Format_RGB32)) << step.name;
    }
}

// A step to a dark palette, which repaints the whole of `widget`.
Step darkPalette(QWidget& widget)
{
    return {"palette",
            [&widget] {
                QPalette palette = widget.palette();
                palette.setColor(QPalette::Window, QColor(30, 30, 34));
                palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
                widget.setPalette(palette);
            },
            false};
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
                  darkPalette(tile),
              });
}

// Over the page's colour a tile paints opaquely and copies its lines over the card's inside
// from pictures, and a repaint of one line leaves out the lines whose ink it cannot reach:
// values coming back (and so drawn from pictures) must still show the whole tile.
TEST(HeaderRepaint, StatTileLinesOverTheirBackdrop)
{
    QWidget page;
    page.setAutoFillBackground(true);
    auto* tile = new StatTile({QStringLiteral("Your apps"), QStringLiteral("38%"), QStringLiteral("Average today 2%"),
                               Qt::blue},
                              &page);
    installBackdrop(tile, Backdrop::page);
    setBackdropCover(tile, [tile] { return QRegion(tile->rect()); });
    tile->setGeometry(6, 5, 180, tile->sizeHint().height());
    page.resize(192, tile->height() + 10);
    const auto change = [tile](auto edit) {
        return [tile, edit] {
            StatTileContent content = tile->content();
            edit(content);
            tile->setContent(content);
        };
    };
    const auto value = [&](const char* text) {
        return Step{text, change([text](StatTileContent& c) { c.value = QString::fromUtf8(text); }), true};
    };
    const auto detail = [&](const char* text) {
        return Step{text, change([text](StatTileContent& c) { c.detail = QString::fromUtf8(text); }), true};
    };
    expectPartialRepaintsShowTheWhole(
        page,
        {
            value("7%"), value("38%"), value("7%"), value("38%"), value("7%"),
            detail("Average today 3%"), detail("Average today 2%"), detail("Average today 3%"),
            detail("Average today 2%"),
            // Ink reaching past its line: a glyph hanging below, a value shrunk to fit, a detail
            // cut short.
            {"label", change([](StatTileContent& c) { c.label = QStringLiteral("Typography gjpqy"); }), true},
            value("100.0 GB of 128 GB"), value("7%"), value("100.0 GB of 128 GB"), value("7%"),
            detail("Average today 3% over a day of very long texts"), value("38%"), value("7%"), value("38%"),
            {"tint", change([](StatTileContent& c) { c.tint = Qt::red; }), true},
            {"no detail", change([](StatTileContent& c) { c.detail.reset(); }), true},
            value("7%"),
            darkPalette(page),
            value("38%"), value("7%"), value("38%"),
        },
        tile);
}

// On its own and over the page's colour, where it copies its lines and the stand-in icon from
// opaque pictures; figures and apps coming back are drawn from those pictures.
TEST(HeaderRepaint, TopAppTileLines)
{
    for (const bool backdrop : {false, true}) {
        QWidget page;
        page.setAutoFillBackground(true);
        auto* tile = new TopAppTile(backdrop ? &page : nullptr);
        std::unique_ptr<TopAppTile> own(backdrop ? nullptr : tile);
        if (backdrop) {
            installBackdrop(tile, Backdrop::page);
            setBackdropCover(tile, [tile] { return QRegion(tile->rect()); });
            tile->setGeometry(4, 3, 180, tile->sizeHint().height());
            page.resize(190, tile->height() + 8);
        } else {
            tile->resize(180, tile->sizeHint().height());
        }
        const auto set = [tile](const char* name, const char* figure) {
            return Step{figure, [tile, name, figure] { tile->setTopApp({std::nullopt, name, name, figure}); }, true};
        };
        expectPartialRepaintsShowTheWhole(backdrop ? page : *tile,
                                          {
                                              set("editor", "14%"), set("editor", "9%"), set("editor", "14%"),
                                              set("editor", "9%"), set("a-much-longer-name", "9%"),
                                              set("editor", "14%"), set("a-much-longer-name", "9%"),
                                              set("editor", "14%"), set("editor", "9%"),
                                          },
                                          tile);
    }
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

// A header's parts on a page, laid out as the metric pages lay them out; with backdrops the parts
// paint opaque, over the page's colour, and the tiles and the core columns from pictures of it.
struct HeaderPage {
    explicit HeaderPage(bool backdrops)
    {
        page.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&page);
        auto* row = new QHBoxLayout;
        column->addLayout(row);
        tile = new StatTile({}, &page);
        topApp = new TopAppTile(&page);
        row->addWidget(tile);
        row->addWidget(topApp);
        auto* card = new Card(QStringLiteral("Cores"), 16, &page);
        cores = new HeaderCardContent(card);
        card->addContent(cores);
        column->addWidget(card);
        if (backdrops) {
            installBackdrop(tile, Backdrop::page);
            setBackdropCover(tile, [this] { return QRegion(tile->rect()); });
            installBackdrop(topApp, Backdrop::page);
            setBackdropCover(topApp, [this] { return QRegion(topApp->rect()); });
            installBackdrop(cores, Backdrop::cardInterior);
            setBackdropCover(cores, [this] { return cores->opaqueArea(); });
        }
        page.resize(421, 400);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.show();
    }

    QImage render(qreal ratio)
    {
        // The card takes the height of its columns once the layout has run.
        QCoreApplication::processEvents();
        EXPECT_GE(cores->height(), qCeil(MetricHeader::coreColumnHeight));
        QImage image(page.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        page.render(&image);
        return image;
    }

    QWidget page;
    StatTile* tile = nullptr;
    TopAppTile* topApp = nullptr;
    HeaderCardContent* cores = nullptr;
};

// The pictures behind the opaque parts must follow every change of height, kind, colour, text,
// palette and scale: each step must look exactly as the see-through parts paint it directly.
// Heights are whole 1/128 px, where a short bar's picture has its exact height; a bar between
// those steps (from a picture of the nearest step) may differ by a few levels along its curves.
TEST(HeaderRepaint, OpaquePartsOverTheirBackdropLookAsSeeThroughOnes)
{
    HeaderPage opaque(true);
    HeaderPage seeThrough(false);
    ASSERT_TRUE(opaque.tile->testAttribute(Qt::WA_OpaquePaintEvent));
    ASSERT_FALSE(seeThrough.tile->testAttribute(Qt::WA_OpaquePaintEvent));
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF7));
    light.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
    // Another page colour with the same fills over it.
    QPalette white = light;
    white.setColor(QPalette::Window, Qt::white);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::WindowText, QColor(0xEB, 0xEB, 0xF0));
    using Kind = MetricHeader::CoreKind;
    struct Step {
        const char* name;
        QList<MetricHeader::CoreBar> bars;
        QString value;
        int levels = 0; // the difference allowed in a channel of an edge pixel
    };
    // Short bars (one picture), bars split into top and foot at different places within a
    // pixel, one reaching the track's rounded top, and the same heights in the other colour; then
    // busy cores: full bars and bars whose tops sit within the track's rounded top.
    const QList<Step> steps = {
        {"short", {{1, 2, Kind::performance}, {5, 3.5, Kind::performance}, {8, 5.25, Kind::efficiency}}, "3%"},
        {"split", {{30, 18.375, Kind::performance}, {50, 30.5, Kind::efficiency}, {60, 33.125, Kind::efficiency}}, "47%"},
        {"moved", {{30, 18.625, Kind::performance}, {55, 40.75, Kind::efficiency}, {99, 59.5, Kind::efficiency}}, "61%"},
        {"recoloured", {{30, 18.625, Kind::efficiency}, {55, 40.75, Kind::performance}, {99, 59.5, Kind::performance}}, "61%"},
        {"full", {{100, 60, Kind::performance}, {100, 60, Kind::efficiency}, {99.8, 59.875, Kind::performance}}, "99%"},
        {"nearly full", {{100, 60, Kind::efficiency}, {98, 58.8, Kind::performance}, {99.5, 59.7, Kind::efficiency}}, "99%", 4},
    };
    for (const QPalette& palette : {light, white, dark}) {
        for (const Step& step : steps) {
            for (HeaderPage* page : {&opaque, &seeThrough}) {
                page->page.setPalette(palette);
                MetricHeader header;
                header.card = MetricHeader::Card::cores;
                header.cores = step.bars;
                page->cores->setHeader(header);
                page->tile->setContent({QStringLiteral("Now"), step.value, std::nullopt, Qt::blue});
                page->topApp->setTopApp({std::nullopt, QStringLiteral("editor"), QStringLiteral("editor"), step.value});
            }
            for (const qreal ratio : {1.0, 2.0}) {
                const QImage drawn = opaque.render(ratio);
                const QImage direct = seeThrough.render(ratio);
                if (step.levels == 0) {
                    EXPECT_EQ(drawn, direct) << step.name << " at " << ratio;
                } else {
                    ASSERT_EQ(drawn.size(), direct.size());
                    EXPECT_LE(test::channelsApart(drawn, direct), step.levels) << step.name << " at " << ratio;
                }
            }
        }
    }
}

} // namespace
} // namespace orvalis

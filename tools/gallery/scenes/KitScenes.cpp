// Scenes of the shared view components.
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/ScoreRing.h"
#include "app/UI/Kit/SegmentBar.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "tools/gallery/GalleryRegistry.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvalis::gallery {
namespace {

using Style::NamedColor;

// Reads the application palette at the moment of the call; render sets it before each factory
// runs, so the same name gives different light and dark colours.
QColor named(NamedColor name)
{
    return Style::color(name, QApplication::palette());
}

// Gives the layout 20 px margins on every side and hands it to a new widget, which then owns the
// layout and all it holds.
std::unique_ptr<QWidget> page(QLayout* layout)
{
    auto widget = std::make_unique<QWidget>();
    layout->setContentsMargins(20, 20, 20, 20);
    widget->setLayout(layout);
    return widget;
}

// Lays every known symbol out ten to a row, cycling through the eight colours, then puts an
// unknown name in the next free cell; with 23 names it lands in row 2, column 3.
std::unique_ptr<QWidget> symbolsScene()
{
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    const QList<QString> names = Symbols::knownNames();
    const NamedColor colours[] = {NamedColor::blue, NamedColor::purple, NamedColor::orange, NamedColor::teal,
                                  NamedColor::pink, NamedColor::green,  NamedColor::red,    NamedColor::gray};
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* glyph = new Glyph(names[i], named(colours[i % 8]), 28);
        glyph->setToolTip(names[i]);
        grid->addWidget(glyph, int(i / 10), int(i % 10));
    }
    grid->addWidget(new Glyph(QStringLiteral("no.such.symbol"), named(NamedColor::gray), 28), int(names.size() / 10),
                    int(names.size() % 10));
    return page(grid);
}

std::unique_ptr<QWidget> glyphSizesScene()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    // Three glyphs at each of four sizes, twelve in a single row, centred vertically so their
    // sizes compare.
    for (const qreal size : {20.0, 22.0, 28.0, 44.0}) {
        row->addWidget(new Glyph(QStringLiteral("cpu.fill"), named(NamedColor::blue), size), 0, Qt::AlignVCenter);
        row->addWidget(new Glyph(QStringLiteral("heart.fill"), named(NamedColor::red), size), 0, Qt::AlignVCenter);
        row->addWidget(new Glyph(QStringLiteral("bolt.fill"), named(NamedColor::green), size), 0, Qt::AlignVCenter);
    }
    row->addStretch();
    return page(row);
}

// A card with text and a 0.62 meter, three tiles (one without detail, one with an over-long value
// and detail), then a card built with no arguments.
std::unique_ptr<QWidget> cardsScene()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(16);
    auto* card = new Card(QStringLiteral("Memory"));
    auto* text = new QLabel(QStringLiteral("Content sits 12 px under the title, 16 px from every edge."));
    card->addContent(text);
    card->addContent(new MeterBar(0.62, named(NamedColor::purple), 6));
    column->addWidget(card);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(new StatTile({QStringLiteral("CPU"), QStringLiteral("12%"), QStringLiteral("8 cores"),
                                   named(NamedColor::blue)}));
    tiles->addWidget(new StatTile({QStringLiteral("Memory"), QStringLiteral("11.2 GB"), std::nullopt,
                                   named(NamedColor::purple)}));
    tiles->addWidget(new StatTile({QStringLiteral("Disk"), QStringLiteral("234,567.8 MB/s"),
                                   QStringLiteral("a very long detail that does not fit on one line"),
                                   named(NamedColor::orange)}));
    column->addLayout(tiles);
    column->addWidget(new Card);
    column->addStretch();
    return page(column);
}

// Fractions below 0, above 1, NaN and a barely nonzero 0.001 beside the plain ones, each drawn
// with 3 and with 6 as the third argument.
std::unique_ptr<QWidget> metersScene()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    const std::pair<const char*, double> fractions[] = {
        {"0", 0}, {"-1", -1}, {"0.001", 0.001}, {"0.3", 0.3}, {"1", 1}, {"2", 2}, {"NaN", std::nan("")}};
    int row = 0;
    for (const auto& [label, fraction] : fractions) {
        grid->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
        grid->addWidget(new MeterBar(fraction, named(NamedColor::purple), 3), row, 1);
        grid->addWidget(new MeterBar(fraction, named(NamedColor::cyan), 6), row, 2);
        ++row;
    }
    return page(grid);
}

// The memory segments sum to 13.0: against a total of 16 a 3.0 stretch stays empty. The others
// cover a 0.01 sliver next to 99.99, segments that are all zero and no segments at all.
std::unique_ptr<QWidget> segmentsScene()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(18);
    const QList<SegmentBar::Segment> memory{
        {QStringLiteral("App"), 6.1, named(NamedColor::purple)},
        {QStringLiteral("Wired"), 2.3, named(NamedColor::blue)},
        {QStringLiteral("Compressed"), 1.2, named(NamedColor::pink)},
        {QStringLiteral("Cached"), 3.4, Style::withOpacity(named(NamedColor::gray), Style::Opacity::cachedSegment)},
    };
    column->addWidget(new SegmentBar(memory, 16.0));
    column->addWidget(new SegmentBar({{QStringLiteral("Tiny"), 0.01, named(NamedColor::red)},
                                      {QStringLiteral("Rest"), 99.99, named(NamedColor::green)}}));
    column->addWidget(new SegmentBar({{QStringLiteral("Zero"), 0, named(NamedColor::red)},
                                      {QStringLiteral("Also zero"), 0, named(NamedColor::teal)}}));
    column->addWidget(new SegmentBar(memory, 8.0)); // a total below the sum runs past the track
    column->addWidget(new SegmentBar(QList<SegmentBar::Segment>{}));
    column->addStretch();
    return page(column);
}

// At 20 and 32, two entries with no path, one with a path that does not exist and one pointing at
// a binary rather than a desktop entry.
std::unique_ptr<QWidget> appIconsScene()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    for (const qreal size : {20.0, 32.0}) {
        row->addWidget(new AppIcon(std::nullopt, QStringLiteral("macOS"), size));
        row->addWidget(new AppIcon(std::nullopt, QStringLiteral("python3"), size));
        row->addWidget(new AppIcon(QStringLiteral("/no/such/app.desktop"), QStringLiteral("Gone"), size));
        row->addWidget(new AppIcon(QStringLiteral("/usr/bin/env"), QStringLiteral("env"), size));
    }
    row->addStretch();
    return page(row);
}

// A ring named as the pages name theirs.
ScoreRing* namedRing(int score, qreal lineWidth, bool showsLabel)
{
    auto* ring = new ScoreRing(score, lineWidth, showsLabel);
    ring->setAccessibleName(QStringLiteral("Health score %1").arg(score));
    return ring;
}

std::unique_ptr<QWidget> ringsScene()
{
    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    int column = 0;
    // The scores sit in pairs either side of 50, 75 and 90, with 0 and 100 at the ends.
    for (const int score : {0, 49, 50, 74, 75, 89, 90, 100}) {
        grid->addWidget(namedRing(score, 6, true), 0, column, Qt::AlignCenter);
        // Fetches the ring just added at this cell to fix it at 52 px.
        grid->itemAtPosition(0, column)->widget()->setFixedSize(52, 52);
        ++column;
    }
    // The second row holds two 150 px rings spanning four columns each: a labelled 82 with line
    // width 14 and an unlabelled 37 with width 22.
    auto* hero = namedRing(82, 14, true);
    hero->setFixedSize(150, 150);
    grid->addWidget(hero, 1, 0, 1, 4, Qt::AlignCenter);
    auto* share = namedRing(37, 22, false);
    share->setFixedSize(150, 150);
    grid->addWidget(share, 1, 4, 1, 4, Qt::AlignCenter);
    return page(grid);
}

// Each kit scene has a fixed size, so every picture renders at the same dimensions from run to
// run.
const Registration kit{{
    {QStringLiteral("kit-symbols"), {440, 260}, symbolsScene},
    {QStringLiteral("kit-glyph-sizes"), {620, 90}, glyphSizesScene},
    {QStringLiteral("kit-cards-and-tiles"), {620, 330}, cardsScene},
    {QStringLiteral("kit-meter-bars"), {420, 230}, metersScene},
    {QStringLiteral("kit-segment-bars"), {460, 330}, segmentsScene},
    {QStringLiteral("kit-app-icons"), {420, 80}, appIconsScene},
    {QStringLiteral("kit-score-rings"), {560, 280}, ringsScene},
}};

} // namespace
} // namespace orvalis::gallery

/*
 * Lays out the large widget as a vertical stack: header, fixes section, spacer, tile row, spacer,
 * apps section. counts() first places the parts of fixed height, then keeps room for up to three
 * app rows, gives the fixes what remains, and lets the apps take whatever the fixes leave. paint()
 * rebuilds each section's height from those counts with the same helpers and splits any leftover
 * height equally between the two spacers. The paint helpers index the lists up to the count they
 * are given, so that count must come from counts().
 */
#include "OrvalisWidget/Views/LargeView.h"

#include "OrvalisWidget/Components/AppIconImage.h"
#include "OrvalisWidget/Components/Bar.h"
#include "OrvalisWidget/Components/MetricTile.h"
#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Components/WidgetRing.h"
#include "OrvalisWidget/Provider/PageLink.h"
#include "OrvalisWidget/Views/SectionTitle.h"
#include "OrvalisWidget/Views/SummaryLine.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvalis {
namespace {

using Typography::TextStyle;

constexpr qreal stackSpacing = 8;
constexpr qreal sectionSpacing = 5;
// The header is never shorter than the ring, because headerHeight takes the larger of the ring and
// the two text lines.
constexpr qreal ringSide = 44;
constexpr qreal headerSpacing = 12;
constexpr qreal dotSide = 7;
constexpr qreal rowSpacing = 8;
constexpr qreal tileSpacing = 6;
constexpr qreal tileSparkHeight = 14;
// Narrower than this a tile shows nothing readable; more tiles than fit are left out.
constexpr qreal narrowestTile = 56;
constexpr qreal appTextSpacing = 3;
constexpr qreal memorySpacing = 4;
// Gaps between the six parts: header, fixes, spacer, tiles, spacer, apps.
constexpr int stackGaps = 5;

// Each helper builds its font anew, so the measuring code and the painting code always use the
// same font.
QFont labelFont() { return Typography::font(TextStyle::title3, QFont::Bold); }
QFont summaryFont() { return Typography::font(TextStyle::caption); }
QFont fixTitleFont() { return Typography::font(TextStyle::callout, QFont::Medium); }
QFont fixDetailFont() { return Typography::font(TextStyle::caption2); }
QFont appFont() { return Typography::font(TextStyle::caption); }
QFont allClearFont() { return Typography::font(TextStyle::callout); }

qreal headerHeight()
{
    // The 1 px is the gap that paintHeader also leaves between the label and the summary.
    const qreal text = WidgetCanvas::lineHeight(labelFont()) + 1 + WidgetCanvas::lineHeight(summaryFont());
    return qMax(ringSide, text);
}

qreal fixRowHeight()
{
    // A fix row is one title line directly over one detail line, with no gap between them.
    return WidgetCanvas::lineHeight(fixTitleFont()) + WidgetCanvas::lineHeight(fixDetailFont());
}

qreal appRowHeight()
{
    // A row is as tall as the icon, or as the name line plus gap plus bar, whichever is taller.
    return qMax(AppIconImage::size, WidgetCanvas::lineHeight(appFont()) + appTextSpacing + Bar::height);
}

// Rows of `rowHeight`, `sectionSpacing` apart, that fit in `height`.
qsizetype rowsThatFit(qreal height, qreal rowHeight)
{
    // Below one row the formula would truncate toward zero, but a very negative height could still
    // give a negative count. This happens when the fixed parts alone overflow the widget.
    if (height < rowHeight) return 0;
    // n rows need n·h + (n − 1)·5, so n fits while n ≤ (height + 5) / (h + 5). e.g. h = 30 and a
    // height of 100 give 105 / 35 = 3 rows, which use exactly 100 px.
    return qsizetype((height + sectionSpacing) / (rowHeight + sectionSpacing));
}

qreal rowsHeight(qsizetype rows, qreal rowHeight)
{
    // Zero rows take no height at all, rather than the −5 the formula would give.
    return rows > 0 ? rows * rowHeight + (rows - 1) * sectionSpacing : 0;
}

qreal sectionHeight(qsizetype rows, qreal rowHeight)
{
    // Even with zero rows the section keeps its title and one spacing.
    return SectionTitle::height() + sectionSpacing + rowsHeight(rows, rowHeight);
}

} // namespace

LargeView::Counts LargeView::counts(const QRectF& rect) const
{
    Counts counts;
    // e.g. a 300 px wide rect fits (300 + 6) / (56 + 6) ≈ 4.9, so at most 4 tiles.
    counts.tiles = qMin(snapshot.tiles.size(), qsizetype((rect.width() + tileSpacing) / (narrowestTile + tileSpacing)));
    // The tile row takes no height when no tile fits or the snapshot has none.
    const qreal tilesHeight = counts.tiles > 0 ? MetricTile::naturalHeight(true, tileSparkHeight) : 0;
    // What is left for the rows of the two lists once the fixed parts are placed.
    qreal left = rect.height() - headerHeight() - tilesHeight - stackGaps * stackSpacing - 2 * SectionTitle::height() -
                 2 * sectionSpacing;
    // The apps keep room for their usual three rows; the fixes take what remains before them.
    const qsizetype usualApps = qMin<qsizetype>(snapshot.apps.size(), 3);
    // The reserve covers up to three app rows with their gaps, plus the spacing that separates the
    // two sections.
    const qreal appsReserve = usualApps > 0 ? rowsHeight(usualApps, appRowHeight()) + sectionSpacing : 0;
    if (snapshot.fixes.isEmpty()) {
        // An empty fixes list shows one line of text instead of rows, and the app reserve is not
        // used, so the apps get all that is left.
        left -= WidgetCanvas::lineHeight(allClearFont()) + sectionSpacing;
    } else {
        // Fixes are fitted only into the height above the app reserve, so they never push the apps
        // below their usual rows. In a short widget they can drop to zero.
        counts.fixes = qMin(snapshot.fixes.size(), rowsThatFit(left - appsReserve, fixRowHeight()));
        left -= rowsHeight(counts.fixes, fixRowHeight()) + sectionSpacing;
    }
    // The apps can get more than three rows when few fixes are shown, or fewer than three when the
    // fixed parts take nearly everything.
    counts.apps = qMin(snapshot.apps.size(), rowsThatFit(left, appRowHeight()));
    return counts;
}

void LargeView::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    const Counts shown = counts(rect);
    // Mirrors the heights that counts() assumed, including the single line shown when there are no
    // fixes.
    const qreal fixesHeight = snapshot.fixes.isEmpty()
                                  ? SectionTitle::height() + sectionSpacing + WidgetCanvas::lineHeight(allClearFont())
                                  : sectionHeight(shown.fixes, fixRowHeight());
    const qreal tilesHeight = shown.tiles > 0 ? MetricTile::naturalHeight(true, tileSparkHeight) : 0;
    const qreal appsHeight = sectionHeight(shown.apps, appRowHeight());
    // The five stackSpacing gaps match the five that are added to y below.
    const qreal used = headerHeight() + fixesHeight + tilesHeight + appsHeight + stackGaps * stackSpacing;
    // The two spacers share what is left.
    const qreal spacer = qMax(0.0, (rect.height() - used) / 2);

    qreal y = rect.top();
    y += paintHeader(canvas, QRectF(rect.left(), y, rect.width(), headerHeight())) + stackSpacing;
    y += paintFixes(canvas, QRectF(rect.left(), y, rect.width(), fixesHeight), shown.fixes) + stackSpacing;
    // The first spacer sits between the fixes and the tiles; the second sits between the tiles and
    // the apps.
    y += spacer + stackSpacing;
    paintTiles(canvas, QRectF(rect.left(), y, rect.width(), tilesHeight), shown.tiles);
    y += tilesHeight + stackSpacing + spacer + stackSpacing;
    paintApps(canvas, QRectF(rect.left(), y, rect.width(), appsHeight), shown.apps);
}

qreal LargeView::paintHeader(WidgetCanvas& canvas, const QRectF& rect) const
{
    const QPalette& palette = canvas.palette();
    // The 5 and 17 sit where ScoreColumn passes its ring's line width and font size, so this ring
    // is thinner and smaller than the one in the score column.
    WidgetRing{snapshot.score, 5, tinted, 17}.paint(
        canvas, QRectF(rect.left(), rect.center().y() - ringSide / 2, ringSide, ringSide));
    const qreal textLeft = rect.left() + ringSide + headerSpacing;
    const qreal labelHeight = WidgetCanvas::lineHeight(labelFont());
    const qreal summaryHeight = WidgetCanvas::lineHeight(summaryFont());
    // Centres the label and the summary, with their 1 px gap, on the header's middle.
    const qreal top = rect.center().y() - (labelHeight + 1 + summaryHeight) / 2;
    canvas.drawText(QRectF(textLeft, top, rect.right() - textLeft, labelHeight), snapshot.label, labelFont(),
                    Style::primaryText(palette));
    canvas.drawText(QRectF(textLeft, top + labelHeight + 1, rect.right() - textLeft, summaryHeight),
                    SummaryLine{snapshot, stale}.text(), summaryFont(), Style::secondaryText(palette));
    // Returns the full height it was given, so the caller can advance y by it.
    return rect.height();
}

qreal LargeView::paintFixes(WidgetCanvas& canvas, const QRectF& rect, qsizetype count) const
{
    const QPalette& palette = canvas.palette();
    // The heading is given an untranslated literal; SectionTitle translates it when it paints.
    SectionTitle{"What to fix"}.paint(canvas, QRectF(rect.left(), rect.top(), rect.width(), SectionTitle::height()));
    qreal y = rect.top() + SectionTitle::height() + sectionSpacing;

    // This case is tested first and drawn in the muted colour with no checkmark.
    if (snapshot.fixes.isEmpty() && !snapshot.checking.isEmpty()) {
        // No all-clear while something is still being checked (the header says what).
        canvas.drawText(QRectF(rect.left(), y, rect.width(), WidgetCanvas::lineHeight(allClearFont())),
                        L10n::tr("Nothing found to fix so far"), allClearFont(), Style::secondaryText(palette));
        return rect.height();
    }
    if (snapshot.fixes.isEmpty()) {
        const QFont font = allClearFont();
        const qreal height = WidgetCanvas::lineHeight(font);
        const QColor green = tinted ? Style::primaryText(palette) : Style::color(Style::NamedColor::green, palette);
        // The symbol size is taken from the font's pixel size, so the checkmark follows the text
        // size.
        const qreal symbol = font.pixelSize() + 2;
        Symbols::paint(canvas.painter(), QRectF(rect.left(), y + (height - symbol) / 2, symbol, symbol),
                       u"checkmark.circle.fill", green);
        canvas.drawText(QRectF(rect.left() + symbol + 6, y, rect.width() - symbol - 6, height),
                        L10n::tr("Nothing needs your attention"), font, green);
        return rect.height();
    }

    const QFont titleFont = fixTitleFont();
    const QFont detailFont = fixDetailFont();
    const qreal titleHeight = WidgetCanvas::lineHeight(titleFont);
    const QFontMetricsF metrics(titleFont);
    // fixes[i] is indexed without a check, so count must not exceed the list's size.
    for (qsizetype i = 0; i < count; ++i) {
        const WidgetSnapshot::Fix& fix = snapshot.fixes[i];
        const QRectF row(rect.left(), y, rect.width(), fixRowHeight());
        // The link is painted before the row's content, so clicking anywhere on the row opens that
        // fix's page.
        PageLink{fix.page}.paint(canvas, row);
        QColor dot = fix.critical ? Style::color(Style::NamedColor::red, palette)
                                  : Style::color(Style::NamedColor::orange, palette);
        // In the tinted look red and orange are not told apart.
        if (tinted) dot = Style::primaryText(palette);
        // The dot sits on the title's first line, centred on its lower-case letters.
        const qreal baseline = y + metrics.ascent();
        // e.g. an ascent of 14, an x-height of 8 and a 7 px dot put the dot's top at y + 14 − 4 −
        // 3.5 = y + 6.5 and its centre at y + 10.
        const QRectF dotRect(row.left(), baseline - metrics.xHeight() / 2 - dotSide / 2, dotSide, dotSide);
        // Save and restore keep the pen and brush set for the dot from reaching the text drawn
        // after it.
        canvas.painter().save();
        canvas.painter().setRenderHint(QPainter::Antialiasing);
        canvas.painter().setPen(Qt::NoPen);
        canvas.painter().setBrush(dot);
        canvas.painter().drawEllipse(dotRect);
        canvas.painter().restore();
        const qreal textLeft = row.left() + dotSide + rowSpacing;
        canvas.drawText(QRectF(textLeft, y, row.right() - textLeft, titleHeight), fix.title, titleFont,
                        Style::primaryText(palette));
        canvas.drawText(QRectF(textLeft, y + titleHeight, row.right() - textLeft, WidgetCanvas::lineHeight(detailFont)),
                        fix.detail, detailFont, Style::secondaryText(palette));
        // Advances by one row plus spacing, the same step that rowsHeight counts.
        y += fixRowHeight() + sectionSpacing;
    }
    return rect.height();
}

void LargeView::paintTiles(WidgetCanvas& canvas, const QRectF& rect, qsizetype count) const
{
    // This return also keeps the width below from dividing by zero.
    if (count <= 0) return;
    // e.g. 300 px with 4 tiles gives (300 − 18) / 4 = 70.5 px for each tile.
    const qreal width = (rect.width() - (count - 1) * tileSpacing) / count;
    for (qsizetype i = 0; i < count; ++i) {
        // The last flag matches the true passed to MetricTile::naturalHeight when the row's height
        // is worked out.
        MetricTile{snapshot.tiles[i], tinted, tileSparkHeight, true}.paint(
            canvas, QRectF(rect.left() + i * (width + tileSpacing), rect.top(), width, rect.height()));
    }
}

void LargeView::paintApps(WidgetCanvas& canvas, const QRectF& rect, qsizetype count) const
{
    const QPalette& palette = canvas.palette();
    // One link covers the whole apps section and is painted under everything drawn in it.
    PageLink{QStringLiteral("memory")}.paint(canvas, rect);
    SectionTitle{"Top apps by memory"}.paint(canvas,
                                             QRectF(rect.left(), rect.top(), rect.width(), SectionTitle::height()));
    qreal y = rect.top() + SectionTitle::height() + sectionSpacing;
    const QFont font = appFont();
    const qreal lineHeight = WidgetCanvas::lineHeight(font);
    const QColor purple = Style::color(Style::NamedColor::purple, palette);
    for (qsizetype i = 0; i < count; ++i) {
        const WidgetSnapshot::TopApp& app = snapshot.apps[i];
        const QRectF row(rect.left(), y, rect.width(), appRowHeight());
        AppIconImage{app.bundlePath}.paint(canvas, QRectF(row.left(), row.top(), AppIconImage::size, row.height()),
                                           tinted);
        const qreal left = row.left() + AppIconImage::size + rowSpacing;
        // Centres the block of name line, gap and bar vertically in the row.
        const qreal textTop = row.center().y() - (lineHeight + appTextSpacing + Bar::height) / 2;
        // The memory text gets its measured width plus 1 px, but never more than half the space to
        // the right of the icon, so a long value cannot push the name out.
        const qreal memoryWidth = qMin(WidgetCanvas::textWidth(font, app.memory) + 1, (row.right() - left) / 2);
        canvas.drawText(QRectF(row.right() - memoryWidth, textTop, memoryWidth, lineHeight), app.memory, font,
                        Style::secondaryText(palette), Qt::AlignRight | Qt::AlignVCenter);
        // The name takes whatever is left, minus memorySpacing before the memory text.
        canvas.drawText(QRectF(left, textTop, row.right() - memoryWidth - memorySpacing - left, lineHeight), app.name,
                        font, Style::primaryText(palette));
        // The bar spans the full text width, under both the name and the memory.
        Bar{app.fraction, purple, tinted}.paint(
            canvas, QRectF(left, textTop + lineHeight + appTextSpacing, row.right() - left, Bar::height));
        y += appRowHeight() + sectionSpacing;
    }
}

} // namespace orvalis

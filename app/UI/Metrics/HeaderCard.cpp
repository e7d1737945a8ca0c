/*
 * Paints a header's detail card in the layout chosen by header_.card: core bars with optional P/E
 * labels, a segmented memory bar with its legend, volume rows, or device rows. setHeader compares
 * the old and new header through changedArea to find what to repaint. It relays out the card when
 * sizeHint's height changes. sizeHint and the paint methods share the row-height helpers, so the
 * rows they count and the rows they paint agree. The core band is drawn by paintCoreBars, and
 * opaqueArea reports that band as opaque only when a backdrop colour exists.
 */
#include "app/UI/Metrics/HeaderCard.h"

#include "app/UI/Metrics/CoreBars.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/SegmentBar.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis {
namespace {

using Typography::TextStyle;

constexpr qreal rowSpacing = 4;
constexpr qreal volumePadding = 2;
constexpr qreal meterHeight = 6;
constexpr qreal deviceSymbolWidth = 20;
constexpr qreal deviceMeterWidth = 100;
constexpr qreal devicePercentWidth = 44;
constexpr qreal deviceSpacing = 8;

qreal volumeRowHeight()
{
    // Padding above and below a text line of at least 16 pixels (the drive symbol's height), then
    // the spacing and the meter; with a 15-pixel body line, 4 + 16 + 4 + 6 = 30.
    return 2 * volumePadding + std::max(lineHeight(TextStyle::body), 16.0) + rowSpacing + meterHeight;
}

qreal deviceRowHeight()
{
    // At least 20 pixels plus 2, so the 16-pixel symbol fits; a 15-pixel body line gives 22.
    return std::max(lineHeight(TextStyle::body), 20.0) + 2;
}

QList<SegmentBar::Segment> segmentsFor(const MetricHeader& header, const QPalette& palette)
{
    QList<SegmentBar::Segment> segments;
    for (const MetricHeader::Segment& s : header.segments)
        segments.append({s.label, s.value, Style::withOpacity(Style::color(s.color, palette), s.opacity)});
    return segments;
}

void drawText(QPainter& painter, const QRectF& box, const QString& text, Qt::Alignment alignment)
{
    // Text wider than the box is elided at the right, to the box's width truncated to whole
    // pixels.
    painter.drawText(box, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine),
                     PaintCache::elidedText(painter.font(), text, Qt::ElideRight, int(box.width())));
}

// A machine that does not tell its cores' kinds apart gets no line of kind labels.
bool labelsCores(const MetricHeader& header)
{
    // An empty core list gives false, so it has no label line either.
    return std::any_of(header.cores.cbegin(), header.cores.cend(),
                       [](const MetricHeader::CoreBar& bar) { return bar.kind != MetricHeader::CoreKind::unknown; });
}

} // namespace

HeaderCardContent::HeaderCardContent(QWidget* parent) : QWidget(parent)
{
    // The height is fixed at sizeHint, which depends on the header.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString HeaderCardContent::spokenCard(const MetricHeader& header)
{
    // The card's texts in the order they are painted; its bars are read through them.
    QStringList parts;
    // Segments add only their labels and core bars add no parts; volumes and devices pair a name
    // with its text.
    for (const MetricHeader::Segment& segment : header.segments) parts << segment.label;
    for (const MetricHeader::Volume& volume : header.volumes) parts << spoken({volume.name, volume.freeText});
    for (const MetricHeader::Device& device : header.devices) parts << spoken({device.name, device.percentText});
    return spoken({header.cardTitle, parts.join(QStringLiteral("; "))});
}

void HeaderCardContent::setHeader(const MetricHeader& header)
{
    // A card that changes height relays out whatever else changed, also while it has no size yet
    // (and so no pixels that changed).
    const QRegion changed = changedArea(header_, header);
    // Both the region and the old height must be taken before header_ is replaced, since each
    // reads the old header.
    const int before = sizeHint().height();
    if (header != header_) setAccessibleName(spokenCard(header));
    header_ = header;
    // A height change repaints the whole widget and relays it out, whatever changedArea found.
    if (sizeHint().height() != before) {
        updateGeometry();
        update();
        return;
    }
    // An empty region, from an unchanged header or a widget without size, schedules nothing.
    if (!changed.isEmpty()) update(changed);
}

QRect HeaderCardContent::segmentTrackPixels() const
{
    // The extra pixel covers the antialiased lower edge of a fractional track height; 8.5 gives 10
    // rows.
    return QRect(0, 0, width(), qCeil(segmentTrackHeight()) + 1);
}

QRegion HeaderCardContent::changedArea(const MetricHeader& before, const MetricHeader& after) const
{
    // A different card kind changes everything painted.
    if (before.card != after.card) return rect();
    switch (after.card) {
    case MetricHeader::Card::none: return {};
    case MetricHeader::Card::cores: {
        // A different core count moves and resizes every column.
        if (before.cores.size() != after.cores.size()) return rect();
        // One rectangle over the bars that moved: most move together, and a repaint of several
        // rectangles would draw each picture once per rectangle, clipped to it.
        QRect bars;
        for (qsizetype i = 0; i < after.cores.size(); ++i) {
            const MetricHeader::CoreBar& was = before.cores[i];
            const MetricHeader::CoreBar& is = after.cores[i];
            if (was.kind != is.kind) return rect(); // the label under it changes
            // Each moved bar widens one bounding rectangle; if bars 1 and 3 move, the rectangle
            // also covers column 2. If no bar moves, the rectangle stays empty, and so does the
            // region.
            if (was.height != is.height) bars |= CoreBarsLayout{qreal(width()), after.cores.size()}.columnPixels(i);
        }
        return bars;
    }
    case MetricHeader::Card::memoryByType: {
        if (before.segments == after.segments && before.segmentTotal == after.segmentTotal) return {};
        // Beyond changing the layout, a different count rules out the loops below, which index
        // both lists at the same positions.
        if (before.segments.size() != after.segments.size()) return rect();
        // The track while a capsule moves or recolours; of the legend, the entries whose label,
        // colour or place changed (a longer label moves the entries after it).
        const QList<SegmentBar::Segment> was = segmentsFor(before, palette());
        const QList<SegmentBar::Segment> is = segmentsFor(after, palette());
        QRegion changed;
        bool recoloured = false;
        // Once one segment changes colour, the flag stays set.
        for (qsizetype i = 0; i < is.size(); ++i) recoloured = recoloured || was[i].color != is[i].color;
        if (recoloured
            || segmentCapsuleWidths(was, before.segmentTotal, width()) != segmentCapsuleWidths(is, after.segmentTotal, width()))
            changed += segmentTrackPixels();
        const QList<QRect> wasEntries = segmentLegendPixels(QRectF(rect()), was);
        const QList<QRect> isEntries = segmentLegendPixels(QRectF(rect()), is);
        for (qsizetype i = 0; i < is.size(); ++i) {
            // A changed entry repaints both its old and its new pixels, so the old entry is erased
            // where it no longer lies.
            if (was[i].label == is[i].label && was[i].color == is[i].color && wasEntries[i] == isEntries[i]) continue;
            changed += wasEntries[i];
            changed += isEntries[i];
        }
        return changed;
    }
    // Volume and device cards repaint whole on any change.
    case MetricHeader::Card::volumes: return before.volumes == after.volumes ? QRegion() : QRegion(rect());
    case MetricHeader::Card::devices: return before.devices == after.devices ? QRegion() : QRegion(rect());
    }
    // Reached only for a card value outside the enumerators.
    return rect();
}

QSize HeaderCardContent::sizeHint() const
{
    qreal height = 0;
    switch (header_.card) {
    case MetricHeader::Card::none: break;
    case MetricHeader::Card::cores:
        height = MetricHeader::coreColumnHeight;
        // The label line is added only when some core has a known kind, matching what paintCores
        // draws.
        if (labelsCores(header_)) height += coreBarSpacing + lineHeight(TextStyle::caption2);
        break;
    case MetricHeader::Card::memoryByType: height = segmentBarHeight(); break;
    case MetricHeader::Card::volumes:
        // n rows and n - 1 gaps; no volumes gives 0, because the max clamps -1 to 0. Three
        // 30-pixel rows give 90 + 8 = 98.
        height = header_.volumes.size() * volumeRowHeight() + std::max<qsizetype>(header_.volumes.size() - 1, 0) * rowSpacing;
        break;
    case MetricHeader::Card::devices:
        height = header_.devices.size() * deviceRowHeight() + std::max<qsizetype>(header_.devices.size() - 1, 0) * rowSpacing;
        break;
    }
    // The width is only a hint, since the horizontal policy is Expanding; the height rounds up to
    // whole pixels.
    return {200, qCeil(height)};
}

void HeaderCardContent::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (header_.card) {
    case MetricHeader::Card::none: break;
    case MetricHeader::Card::cores: paintCores(painter, event->region()); break;
    case MetricHeader::Card::memoryByType: {
        // The track and each legend entry only where the paint reaches them.
        const QList<SegmentBar::Segment> segments = segmentsFor(header_, palette());
        const QRegion& exposed = event->region();
        // The track is painted only where it is exposed; the legend receives the exposed region
        // and skips its own unexposed entries.
        if (exposed.intersects(segmentTrackPixels()))
            paintSegmentTrack(painter, QRectF(rect()), segments, header_.segmentTotal, palette());
        paintSegmentLegend(painter, QRectF(rect()), segments, palette(), &exposed);
        break;
    }
    case MetricHeader::Card::volumes: paintVolumes(painter); break;
    case MetricHeader::Card::devices: paintDevices(painter); break;
    }
}

void HeaderCardContent::paintCores(QPainter& painter, const QRegion& exposed) const
{
    const CoreBarsLayout layout = coreLayout();
    if (layout.count == 0) return;
    // Without a backdrop colour, the tracks are blended over what is already there instead of
    // painted opaquely.
    paintCoreBars(painter, layout, header_.cores, palette(), exposed, backdropColor(this));
    const qreal labelTop = MetricHeader::coreColumnHeight + coreBarSpacing;
    // The labels are skipped when the paint stops above their row; the pixel above labelTop covers
    // the antialiased text.
    if (!exposed.intersects(QRect(0, int(labelTop) - 1, width(), height()))) return;
    painter.setFont(Typography::font(TextStyle::caption2));
    painter.setPen(Style::secondaryText(palette()));
    const qreal labelHeight = lineHeight(TextStyle::caption2);
    for (qsizetype i = 0; i < layout.count; ++i) {
        const MetricHeader::CoreKind kind = header_.cores[i].kind;
        // Unknown cores get no label, matching labelsCores.
        if (kind == MetricHeader::CoreKind::unknown) continue;
        painter.drawText(QRectF(layout.columnLeft(i), labelTop, layout.columnWidth(), labelHeight), Qt::AlignCenter,
                         kind == MetricHeader::CoreKind::performance ? QStringLiteral("P") : QStringLiteral("E"));
    }
}

QRegion HeaderCardContent::opaqueArea() const
{
    // Only a cores card with a backdrop colour paints its band opaquely; every other case reports
    // nothing opaque.
    if (header_.card != MetricHeader::Card::cores || header_.cores.isEmpty() || !backdropColor(this)) return {};
    return QRect(0, 0, width(), qCeil(MetricHeader::coreColumnHeight));
}

CoreBarsLayout HeaderCardContent::coreLayout() const
{
    return {qreal(width()), header_.cores.size()};
}

void HeaderCardContent::paintVolumes(QPainter& painter) const
{
    qreal y = 0;
    const qreal textHeight = std::max(lineHeight(TextStyle::body), 16.0);
    for (const MetricHeader::Volume& volume : header_.volumes) {
        const qreal top = y + volumePadding;
        // The drive symbol occupies the first 16 pixels; the name starts at 24.
        Symbols::paint(painter, QRectF(0, top, 16, textHeight), u"internaldrive", Style::primaryText(palette()));
        painter.setFont(Typography::font(TextStyle::body));
        // The measured width is rounded and 2 pixels are added, so the right-aligned free text is
        // not elided by rounding. The name gets what remains, less 32 (its 24-pixel start plus an
        // 8-pixel gap), and never below 0.
        const qreal freeWidth = qRound(PaintCache::horizontalAdvance(painter.font(), volume.freeText)) + 2;
        painter.setPen(Style::secondaryText(palette()));
        drawText(painter, QRectF(qreal(width()) - freeWidth, top, freeWidth, textHeight), volume.freeText, Qt::AlignRight);
        painter.setPen(Style::primaryText(palette()));
        drawText(painter, QRectF(24, top, std::max(0.0, qreal(width()) - freeWidth - 32), textHeight), volume.name, Qt::AlignLeft);
        paintMeterBar(painter, QRectF(0, top + textHeight + rowSpacing, qreal(width()), meterHeight), volume.fraction,
                      Style::color(volume.color, palette()), palette());
        // The advance matches sizeHint's row height plus spacing, so painted rows fill exactly the
        // hinted height.
        y += volumeRowHeight() + rowSpacing;
    }
}

void HeaderCardContent::paintDevices(QPainter& painter) const
{
    qreal y = 0;
    const qreal height = deviceRowHeight();
    for (const MetricHeader::Device& device : header_.devices) {
        Symbols::paint(painter, QRectF(0, y + (height - 16) / 2, deviceSymbolWidth, 16), device.symbol,
                       Style::primaryText(palette()));
        painter.setFont(Typography::font(TextStyle::body));
        // Laid out from the right: percent, spacing, meter, spacing, name. A 300-pixel width gives
        // percentLeft 256, meterLeft 148 and a name width of 148 - 8 - 28 = 112.
        const qreal percentLeft = qreal(width()) - devicePercentWidth;
        const qreal meterLeft = percentLeft - deviceSpacing - deviceMeterWidth;
        painter.setPen(Style::primaryText(palette()));
        drawText(painter, QRectF(percentLeft, y, devicePercentWidth, height), device.percentText, Qt::AlignRight);
        const qreal nameLeft = deviceSymbolWidth + deviceSpacing;
        drawText(painter, QRectF(nameLeft, y, std::max(0.0, meterLeft - deviceSpacing - nameLeft), height), device.name,
                 Qt::AlignLeft);
        paintMeterBar(painter, QRectF(meterLeft, y + (height - meterHeight) / 2, deviceMeterWidth, meterHeight),
                      device.fraction, Style::color(device.color, palette()), palette());
        // The same stride sizeHint uses for device rows.
        y += height + rowSpacing;
    }
}

} // namespace orvalis

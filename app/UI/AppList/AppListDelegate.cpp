#include "app/UI/AppList/AppListDelegate.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/AppList/AppListTree.h"
#include "app/UI/AppList/AppListing.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/FocusRing.h"
#include "app/UI/Kit/IconCache.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

namespace orvalis {
namespace {

using Typography::TextStyle;

constexpr int horizontalPadding = 8;
constexpr int appVerticalPadding = 6;
constexpr int processVerticalPadding = 3;
constexpr int spacing = 10;
constexpr int processSpacing = 8;
constexpr int iconSize = 22;
constexpr int chevronSize = 10;
constexpr int meterWidth = AppListing::barWidth;
constexpr qreal meterHeight = AppListing::barHeight;
constexpr int figureWidth = 90;
// Process names line up under the app's name.
constexpr int processIndent = 62;

// Room around a part for ink that reaches past its box.
constexpr int inkMargin = 2;

int lineHeight(const QFont& font)
{
    return QFontMetrics(font).height();
}

// The row fonts and their line heights; fonts never change, so they are made and measured once
// rather than for every row painted.
struct RowFonts {
    QFont body = Typography::font(TextStyle::body);
    QFont caption = Typography::font(TextStyle::caption);
    QFont callout = Typography::font(TextStyle::callout);
    QFont ports = Typography::monospaced(Typography::font(TextStyle::caption).pixelSize());
    int bodyHeight = lineHeight(body);
    int captionHeight = lineHeight(caption);
    int calloutHeight = lineHeight(callout);
};

const RowFonts& rowFonts()
{
    static const RowFonts fonts;
    return fonts;
}

// The figure's box: the row's right end, inside its padding.
QRect figureBox(const QRect& inner)
{
    return {inner.right() - figureWidth + 1, inner.top(), figureWidth, inner.height()};
}

QRect appInner(const QRect& row)
{
    return row.adjusted(horizontalPadding, appVerticalPadding, -horizontalPadding, -appVerticalPadding);
}

QRect processInner(const QRect& row)
{
    return row.adjusted(processIndent, processVerticalPadding, -horizontalPadding, -processVerticalPadding);
}

// The bars' colours, the metric's named one and the track's, for the palette of the paint under
// way: looked up by name and mixed, the same for every row, so kept while the palette holds.
struct BarColors {
    qint64 palette = 0;
    int group = -1;
    int metric = -1;
    QColor fill;
    QColor track;
};

const BarColors& barColors(Metric metric, const QPalette& palette)
{
    static BarColors kept;
    if (kept.palette != palette.cacheKey() || kept.group != int(palette.currentColorGroup())
        || kept.metric != int(metric))
        kept = {palette.cacheKey(), int(palette.currentColorGroup()), int(metric),
                Style::withOpacity(Style::metricColor(metric, palette), Style::Opacity::listMeter),
                Style::meterTrack(palette)};
    return kept;
}

// An app's count line. Counts repeat from pass to pass, and filling in the localized format
// costs more than looking the line up.
QString processCountText(qint64 count)
{
    static QString format;
    static QHash<qint64, QString> made;
    const QString now = L10n::tr("%lld processes");
    if (now != format) {
        format = now;
        made.clear();
    }
    if (const auto found = made.constFind(count); found != made.cend()) return *found;
    if (made.size() >= 1024) made.clear();
    return *made.insert(count, L10n::plural(count, "%lld process", "%lld processes"));
}

// True when the app's icon is a picture (its entry's, or the window's for this app's own
// processes); otherwise it is the stand-in symbol.
bool hasPicture(const AppUsage& app)
{
    std::optional<QIcon> icon = IconCache::icon(app.bundlePath);
    if (!icon && app.name == QCoreApplication::applicationName()) icon = QGuiApplication::windowIcon();
    return icon && !icon->isNull();
}

// A painter makes its font and pen anew even when handed the ones it has, and rows mostly hand
// it those of the row painted before.
void useFont(QPainter& painter, const QFont& font)
{
    if (painter.font() != font) painter.setFont(font);
}

void usePen(QPainter& painter, const QColor& color)
{
    const QPen& pen = painter.pen();
    if (pen.color() != color || pen.brush().style() != Qt::SolidPattern || pen.style() != Qt::SolidLine
        || pen.widthF() != 1)
        painter.setPen(color);
}

// True when the paint under way reaches the columns [left, right] of a row.
bool reaches(const QRegion* exposed, const QRect& row, int left, int right)
{
    return !exposed || exposed->intersects(QRect(QPoint(left - inkMargin, row.top()), QPoint(right + inkMargin, row.bottom())));
}

// An app row's figure line and bar, across the middle of the row: a figure's move changes
// nothing above or below them, where the row's name and count, and its divider, stay.
QRect appFigureBand(const QRect& row, int left)
{
    const QRect inner = appInner(row);
    const int line = rowFonts().bodyHeight;
    const int top = inner.top() + (inner.height() - line) / 2;
    const int barTop = inner.center().y() - int(meterHeight) / 2;
    return QRect(QPoint(left, std::min(top, barTop) - inkMargin),
                 QPoint(row.right(), std::max(top + line, barTop + int(meterHeight)) + inkMargin));
}

int appMeterLeft(const QRect& row)
{
    return figureBox(appInner(row)).left() - spacing - meterWidth;
}

} // namespace

void AppListDelegate::drawElided(QPainter& painter, const QRect& rect, const QString& text, Qt::TextElideMode mode) const
{
    // Cutting a text lays it out in full; names and widths rarely change between repaints.
    painter.drawText(rect, int(Qt::AlignLeft | Qt::AlignVCenter),
                     PaintCache::elidedText(painter.font(), text, mode, rect.width()));
}

AppListDelegate::AppListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int AppListDelegate::height(AppListModel::Kind kind)
{
    // Asked for every changed row on every pass; the fonts are fixed, so measured once.
    const RowFonts& fonts = rowFonts();
    const int heights[] = {
        2 * appVerticalPadding + std::max(iconSize, fonts.bodyHeight + 1 + fonts.captionHeight),
        2 * processVerticalPadding + fonts.calloutHeight,
        2 * processVerticalPadding + fonts.captionHeight,
    };
    static_assert(int(AppListModel::Kind::app) == 0 && int(AppListModel::Kind::process) == 1
                  && int(AppListModel::Kind::more) == 2);
    return heights[int(kind)];
}

QRect AppListDelegate::figureArea(const QRect& row, AppListModel::Kind kind)
{
    switch (kind) {
    case AppListModel::Kind::app: return appFigureBand(row, appMeterLeft(row) - inkMargin);
    case AppListModel::Kind::process:
        return QRect(QPoint(figureBox(processInner(row)).left() - inkMargin, row.top()), row.bottomRight());
    case AppListModel::Kind::more: break;
    }
    return row;
}

QRect AppListDelegate::figureMoveArea(const QRect& row, double from, double to)
{
    const int meterLeft = appMeterLeft(row);
    const auto columns = meterChangedColumns(from, to, meterWidth, meterHeight);
    const int left = columns ? meterLeft + int(columns->first) : figureBox(appInner(row)).left();
    return appFigureBand(row, left - inkMargin);
}

QRect AppListDelegate::labelArea(const QRect& row, AppListModel::Kind kind)
{
    if (kind != AppListModel::Kind::app) return row;
    const int textLeft = appInner(row).left() + chevronSize + spacing + iconSize + spacing;
    // Above the divider along the bottom pixel row, which stays with the place.
    return QRect(QPoint(textLeft - inkMargin, row.top()), QPoint(row.right(), row.bottom() - 1));
}

QSize AppListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const AppListModel*>(index.model());
    if (!model) return QStyledItemDelegate::sizeHint(option, index);
    return {option.rect.width(), height(model->row(index.row()).kind)};
}

void AppListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const AppListModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return;
    const auto* tree = dynamic_cast<const AppListTree*>(option.widget);
    const QRegion* exposed = tree ? tree->exposed() : nullptr;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // As the list's tree clips the rows it paints itself (see AppListTree::onlyPartIn).
    if (exposed && exposed->rectCount() > 1)
        if (const QRect part = AppListTree::onlyPartIn(*exposed, option.rect); !part.isNull())
            painter->setClipRect(part, Qt::IntersectClip);
    paintRow(*painter, option, *model, index.row(), exposed);
    painter->restore();
}

void AppListDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option, const AppListModel& model,
                               int index, const QRegion* exposed) const
{
    const AppListModel::Row& row = model.row(index);
    const QPalette& palette = option.palette;
    if (option.state & QStyle::State_Selected)
        painter.fillRect(option.rect, Style::withOpacity(Style::accent(palette), 0.18));
    else if (option.state & QStyle::State_MouseOver)
        painter.fillRect(option.rect, Style::quaternaryFill(palette));
    switch (row.kind) {
    case AppListModel::Kind::app: paintApp(painter, option.rect, model, row, palette, exposed); break;
    case AppListModel::Kind::process: paintProcess(painter, option.rect, model, row, palette, exposed); break;
    case AppListModel::Kind::more: paintMore(painter, option.rect, row, palette); break;
    }
    const QRect& r = option.rect;
    if (row.lastOfApp && (!exposed || exposed->intersects(QRect(r.left() - 1, r.bottom(), r.width() + 2, 1)))) {
        // A one-pixel line along the bottom pixel row, square ends half a pixel past the row;
        // filled as a rectangle, which costs a fraction of stroking it.
        painter.fillRect(QRectF(r.left() - 0.5, r.bottom(), r.width() + 1, 1),
                         Style::withOpacity(Style::separator(palette), Style::Opacity::muted));
    }
    // The row the keyboard is on, while the list has the focus the keyboard brought it.
    if ((option.state & QStyle::State_HasFocus) && option.widget && showsFocusRing(*option.widget))
        paintFocusRing(painter, QRectF(r).adjusted(1, 1, -1, -1), 6, palette);
}

void AppListDelegate::paintApp(QPainter& painter, const QRect& rect, const AppListModel& model,
                               const AppListModel::Row& row, const QPalette& palette, const QRegion* exposed) const
{
    const AppUsage& app = model.appOf(row);
    const QRect inner = appInner(rect);
    const int midY = inner.center().y();
    int x = inner.left();

    // Chevron, turned down while the app is open.
    const QRectF box(x, midY - chevronSize / 2.0, chevronSize, chevronSize);
    if (reaches(exposed, rect, x, x + chevronSize)) {
        painter.save();
        painter.translate(box.center());
        if (model.isExpanded(row.appId)) painter.rotate(90);
        painter.translate(-box.center());
        Symbols::paint(painter, box, u"chevron.right", Style::tertiaryText(palette));
        painter.restore();
    }
    x += chevronSize + spacing;
    const QRectF iconBox(x, midY - iconSize / 2.0, iconSize, iconSize);
    if (!reaches(exposed, rect, x, x + iconSize)) {
    } else if (!hasPicture(app)) {
        // The stand-in icon is the same square and symbol on every repaint: drawn once per look.
        const QString key = QStringLiteral("appIcon|") + appIconFallbackSymbol(app.name) + u'|'
                            + QString::number(Style::tertiaryFill(palette).rgba()) + u'|'
                            + QString::number(Style::secondaryText(palette).rgba());
        PaintCache::paint(painter, iconBox, key, [&](QPainter& canvas, const QRectF& square) {
            paintAppIcon(canvas, square, app.bundlePath, app.name, palette);
        });
    } else {
        paintAppIcon(painter, iconBox, app.bundlePath, app.name, palette);
    }
    x += iconSize + spacing;

    // Figure and bar from the right edge.
    const QRect figureRect = figureBox(inner);
    const QRectF meterRect(figureRect.left() - spacing - meterWidth, midY - meterHeight / 2, meterWidth, meterHeight);
    if (reaches(exposed, rect, int(meterRect.left()), rect.right())) {
        const BarColors& colors = barColors(barMetric_.value_or(model.metric()), palette);
        paintMeterBar(painter, meterRect, barFraction(model, row), colors.fill, colors.track);
        useFont(painter, rowFonts().body);
        usePen(painter, Style::primaryText(palette));
        painter.drawText(figureRect, int(Qt::AlignRight | Qt::AlignVCenter),
                         Format::value(row.figure, model.metric()));
    }

    // Name over the process count.
    const int textRight = int(meterRect.left()) - spacing;
    if (!reaches(exposed, rect, x, textRight)) return;
    const RowFonts& fonts = rowFonts();
    const int textHeight = fonts.bodyHeight + 1 + fonts.captionHeight;
    const QRect nameRect(x, midY - textHeight / 2, std::max(0, textRight - x), fonts.bodyHeight);
    useFont(painter, fonts.body);
    usePen(painter, Style::primaryText(palette));
    drawElided(painter, nameRect, app.displayName(), Qt::ElideRight);
    useFont(painter, fonts.caption);
    usePen(painter, Style::secondaryText(palette));
    const QRect countRect(x, nameRect.bottom() + 2, nameRect.width(), fonts.captionHeight);
    drawElided(painter, countRect, processCountText(app.processes.size()), Qt::ElideRight);
}

void AppListDelegate::paintProcess(QPainter& painter, const QRect& rect, const AppListModel& model,
                                   const AppListModel::Row& row, const QPalette& palette, const QRegion* exposed) const
{
    const ProcessUsage& process = model.appOf(row).processes[row.process];
    const QRect inner = processInner(rect);
    const QRect figureRect = figureBox(inner);
    const RowFonts& fonts = rowFonts();
    useFont(painter, fonts.callout);
    usePen(painter, Style::secondaryText(palette));
    painter.drawText(figureRect, int(Qt::AlignRight | Qt::AlignVCenter), Format::value(row.figure, model.metric()));
    if (!reaches(exposed, rect, rect.left(), figureRect.left() - 1)) return;

    // The pid and ports keep their room; the name gives way, cut in the middle.
    const QFont& detailFont = fonts.caption;
    const QFont& portFont = fonts.ports;
    const QString pid = QString::number(process.pid);
    const QString ports = AppListing::portsText(process.ports);
    const int pidWidth = qRound(PaintCache::horizontalAdvance(detailFont, pid));
    const int portsWidth = ports.isEmpty() ? 0 : qRound(PaintCache::horizontalAdvance(portFont, ports)) + processSpacing;
    const int available = figureRect.left() - processSpacing - inner.left();
    // A little slack, so rounding never cuts a name that fits.
    const int nameWidth = std::max(0, std::min(qRound(PaintCache::horizontalAdvance(painter.font(), process.name)) + 4,
                                               available - pidWidth - portsWidth - processSpacing));
    int x = inner.left();
    usePen(painter, Style::primaryText(palette));
    drawElided(painter, QRect(x, inner.top(), nameWidth, inner.height()), process.name, Qt::ElideMiddle);
    x += nameWidth + processSpacing;
    useFont(painter, detailFont);
    usePen(painter, Style::secondaryText(palette));
    painter.drawText(QRect(x, inner.top(), pidWidth, inner.height()), int(Qt::AlignLeft | Qt::AlignVCenter), pid);
    x += pidWidth + processSpacing;
    if (!ports.isEmpty()) {
        useFont(painter, portFont);
        usePen(painter, Style::legibleText(Style::NamedColor::teal, palette));
        drawElided(painter, QRect(x, inner.top(), std::max(0, figureRect.left() - processSpacing - x), inner.height()),
                   ports, Qt::ElideRight);
    }
}

void AppListDelegate::paintMore(QPainter& painter, const QRect& rect, const AppListModel::Row& row,
                                const QPalette& palette) const
{
    const QRect inner = processInner(rect);
    useFont(painter, rowFonts().caption);
    usePen(painter, Style::secondaryText(palette));
    drawElided(painter, inner, L10n::format("and %lld more", qint64(row.hidden)), Qt::ElideRight);
}

} // namespace orvalis

#include "app/UI/Router/SidebarDelegate.h"

#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Router/SidebarModel.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <QRegion>

namespace orvalis {
namespace {

constexpr int horizontalInset = 8;
constexpr int innerPadding = 8;
constexpr qreal selectionRadius = 7;
// Room around a badge's advance for glyphs whose ink reaches past it.
constexpr int badgeInkMargin = 2;

enum class Highlight { none, hover, selected };

// Whether a repaint reaches any pixel of `rect`. A list repaints every row that meets the
// bounding box of what changed, so two badges apart bring every row between them along.
bool repaintReaches(const QPainter& painter, const QRect& rect)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || painter.hasClipping() || painter.deviceTransform().type() > QTransform::TxScale) return true;
    const QRegion repainted = engine->systemClip();
    // No region: the whole device is painted.
    if (repainted.isEmpty()) return true;
    return repainted.intersects(painter.deviceTransform().mapRect(QRectF(rect)).toAlignedRect());
}

} // namespace

SidebarDelegate::SidebarDelegate(QObject* parent)
    : QStyledItemDelegate(parent), titleFont_(Typography::font(Typography::TextStyle::body)),
      badgeFont_(Typography::font(Typography::TextStyle::callout)),
      headerFont_(Typography::font(Typography::TextStyle::caption, QFont::DemiBold))
{
}

SidebarDelegate::RowLayout SidebarDelegate::rowLayout(const QRect& row, const QString& badge) const
{
    RowLayout layout;
    layout.bounds = row.adjusted(horizontalInset, 1, -horizontalInset, -1);
    const int x = layout.bounds.left() + innerPadding + glyphSize + spacing;
    int right = layout.bounds.right() - innerPadding;
    if (!badge.isEmpty()) {
        const int width = qRound(PaintCache::horizontalAdvance(badgeFont_, badge));
        layout.badge = QRect(right - width, layout.bounds.top(), width, layout.bounds.height());
        right -= width + spacing;
    }
    layout.title = QRect(x, layout.bounds.top(), std::max(0, right - x), layout.bounds.height());
    return layout;
}

const QString& SidebarDelegate::pictureKey(const RowLook& look) const
{
    for (const auto& [known, key] : keys_) {
        if (known == look) return key;
    }
    // Rows and their looks are few; the cap only guards against a caller that animates them.
    if (keys_.size() >= 64) keys_.clear();
    const QString key = QStringLiteral("sidebarRow|") + QString::number(look.fill) + u'|' + look.symbol + u'|' +
                        QString::number(look.tint) + u'|' + QString::number(look.titleColour) + u'|' +
                        QString::number(look.titleOffset) + u'|' + look.title;
    keys_.append({look, key});
    return keys_.back().second;
}

QString SidebarDelegate::shownTitle(const QString& title, int width) const
{
    return PaintCache::elidedText(titleFont_, title, Qt::ElideRight, width);
}

QRect SidebarDelegate::badgeChangeArea(const QRect& row, const QModelIndex& index, const QString& before,
                                       const QString& after) const
{
    const RowLayout was = rowLayout(row, before);
    const RowLayout is = rowLayout(row, after);
    // The title keeps its room, and so its text, while the badge keeps its width.
    if (is.title.width() != was.title.width()) {
        const QString title = index.data(Qt::DisplayRole).toString();
        if (shownTitle(title, is.title.width()) != shownTitle(title, was.title.width())) return row;
    }
    const QRect badges = was.badge | is.badge;
    return badges.adjusted(-badgeInkMargin, 0, badgeInkMargin, 0) & row;
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    if (!repaintReaches(*painter, option.rect)) return;
    // Header rows are not selectable, which must not grey them out like disabled rows.
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(QPalette::Active);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    if (index.data(SidebarModel::HeaderRole).toBool()) {
        const QRect bounds = option.rect.adjusted(horizontalInset, 1, -horizontalInset, -1);
        painter->setFont(headerFont_);
        painter->setPen(Style::secondaryText(palette));
        const QRect text = bounds.adjusted(innerPadding, 0, -innerPadding, -4);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }

    const QString badge = index.data(SidebarModel::BadgeRole).toString();
    const RowLayout layout = rowLayout(option.rect, badge);
    const Highlight highlight = option.state & QStyle::State_Selected    ? Highlight::selected
                                : option.state & QStyle::State_MouseOver ? Highlight::hover
                                                                         : Highlight::none;
    // Without a highlight the picture is clear right of the title, so it ends there: a badge's
    // repaint then reaches none of it, and it is neither named nor drawn. The title's room
    // bounds where it ends, so a repaint beyond that room needs no look at the title at all.
    QRect pictureArea = layout.bounds;
    if (highlight == Highlight::none)
        pictureArea.setRight(std::min(pictureArea.right(), layout.title.right() + 1 + badgeInkMargin));
    QString title;
    bool reached = repaintReaches(*painter, pictureArea);
    if (reached) {
        title = shownTitle(index.data(Qt::DisplayRole).toString(), layout.title.width());
        if (highlight == Highlight::none) {
            const int titleEnd = layout.title.left() + qCeil(PaintCache::horizontalAdvance(titleFont_, title)) + badgeInkMargin;
            pictureArea.setRight(std::min(pictureArea.right(), titleEnd));
            reached = repaintReaches(*painter, pictureArea);
        }
    }
    if (reached) {
        const QColor fill = highlight == Highlight::selected ? Style::withOpacity(Style::accent(palette), 0.22)
                            : highlight == Highlight::hover  ? Style::quaternaryFill(palette)
                                                             : QColor(Qt::transparent);
        const QString symbol = index.data(SidebarModel::SymbolRole).toString();
        const QColor tint = Style::namedColor(index.data(SidebarModel::ColorNameRole).toString(), palette);
        const QColor titleColour = Style::primaryText(palette);
        const int titleOffset = layout.title.left() - layout.bounds.left();
        // Everything but the badge, which is the one part that changes between passes.
        const QString& key = pictureKey({fill.rgba(), symbol, tint.rgba(), titleColour.rgba(), titleOffset, title});
        PaintCache::paint(*painter, QRectF(pictureArea), key, [&](QPainter& canvas, const QRectF& area) {
            const QRect bounds = area.toRect();
            if (highlight != Highlight::none) {
                QPainterPath shape;
                shape.addRoundedRect(QRectF(bounds), selectionRadius, selectionRadius);
                canvas.fillPath(shape, fill);
            }
            const int x = bounds.left() + innerPadding;
            paintGlyph(canvas, QRectF(x, bounds.center().y() - glyphSize / 2.0 + 0.5, glyphSize, glyphSize),
                       symbol, tint);
            canvas.setPen(titleColour);
            const QRect titleRect(bounds.left() + titleOffset, bounds.top(), layout.title.width(), bounds.height());
            canvas.setFont(titleFont_);
            canvas.drawText(QRectF(titleRect), int(Qt::AlignLeft | Qt::AlignVCenter), title);
        });
    }

    if (!badge.isEmpty()) {
        painter->setPen(Style::secondaryText(palette));
        painter->setFont(badgeFont_);
        painter->drawText(QRectF(layout.badge), int(Qt::AlignRight | Qt::AlignVCenter), badge);
    }
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int height = index.data(SidebarModel::HeaderRole).toBool() ? headerHeight : rowHeight;
    return {std::max(option.rect.width(), 190), height};
}

} // namespace orvalis

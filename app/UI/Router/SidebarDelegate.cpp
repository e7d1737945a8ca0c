#include "app/UI/Router/SidebarDelegate.h"

#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Router/SidebarModel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace orvalis {
namespace {

constexpr int horizontalInset = 8;
constexpr int innerPadding = 8;
constexpr qreal selectionRadius = 7;

} // namespace

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Header rows are not selectable, which must not grey them out like disabled rows.
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(QPalette::Active);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    const QRect bounds = option.rect.adjusted(horizontalInset, 1, -horizontalInset, -1);
    if (index.data(SidebarModel::HeaderRole).toBool()) {
        painter->setFont(Typography::font(Typography::TextStyle::caption, QFont::DemiBold));
        painter->setPen(Style::secondaryText(palette));
        const QRect text = bounds.adjusted(innerPadding, 0, -innerPadding, -4);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }

    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(bounds), selectionRadius, selectionRadius);
        painter->fillPath(shape, Style::withOpacity(Style::accent(palette), 0.22));
    } else if (option.state & QStyle::State_MouseOver) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(bounds), selectionRadius, selectionRadius);
        painter->fillPath(shape, Style::quaternaryFill(palette));
    }

    int x = bounds.left() + innerPadding;
    const QRectF glyph(x, bounds.center().y() - glyphSize / 2.0 + 0.5, glyphSize, glyphSize);
    paintGlyph(*painter, glyph, index.data(SidebarModel::SymbolRole).toString(),
               Style::namedColor(index.data(SidebarModel::ColorNameRole).toString(), palette));
    x += glyphSize + spacing;

    const QString badge = index.data(SidebarModel::BadgeRole).toString();
    int right = bounds.right() - innerPadding;
    if (!badge.isEmpty()) {
        const QFont font = Typography::font(Typography::TextStyle::callout);
        const int width = QFontMetrics(font).horizontalAdvance(badge);
        painter->setFont(font);
        painter->setPen(Style::secondaryText(palette));
        painter->drawText(QRect(right - width, bounds.top(), width, bounds.height()), Qt::AlignRight | Qt::AlignVCenter,
                          badge);
        right -= width + spacing;
    }

    const QFont titleFont = Typography::font(Typography::TextStyle::body);
    painter->setFont(titleFont);
    painter->setPen(Style::primaryText(palette));
    const QRect titleRect(x, bounds.top(), std::max(0, right - x), bounds.height());
    const QString title = QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                             titleRect.width());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->restore();
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int height = index.data(SidebarModel::HeaderRole).toBool() ? headerHeight : rowHeight;
    return {std::max(option.rect.width(), 190), height};
}

} // namespace orvalis

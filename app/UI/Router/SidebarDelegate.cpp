#include "app/UI/Router/SidebarDelegate.h"

#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Router/SidebarModel.h"

#include <QFontMetrics>
#include <QFontMetricsF>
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
        painter->setPen(Style::secondaryText(palette));
        drawLine(*painter, QRect(right - width, bounds.top(), width, bounds.height()), Qt::AlignRight, badge, font);
        right -= width + spacing;
    }

    const QFont titleFont = Typography::font(Typography::TextStyle::body);
    painter->setPen(Style::primaryText(palette));
    const QRect titleRect(x, bounds.top(), std::max(0, right - x), bounds.height());
    const QString title = index.data(Qt::DisplayRole).toString();
    // Most titles fit; only one that does not is measured for its ellipsis.
    const QStaticText& whole = laidOut(title, titleFont);
    const QString shown = whole.size().width() <= titleRect.width()
                              ? title
                              : QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleRect.width());
    drawLine(*painter, titleRect, Qt::AlignLeft, shown, titleFont);
    painter->restore();
}

const QStaticText& SidebarDelegate::laidOut(const QString& text, const QFont& font) const
{
    // Badges that count up (rates, percentages) would grow the table without end.
    constexpr qsizetype limit = 512;
    const QString key = font.key() + u'\n' + text;
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        if (texts_.size() >= limit) texts_.clear();
        QStaticText laid(text);
        laid.setTextFormat(Qt::PlainText);
        laid.setPerformanceHint(QStaticText::AggressiveCaching);
        laid.prepare(QTransform(), font);
        it = texts_.insert(key, laid);
    }
    return it.value();
}

void SidebarDelegate::drawLine(QPainter& painter, const QRect& rect, Qt::Alignment horizontal, const QString& text,
                               const QFont& font) const
{
    const QStaticText& laid = laidOut(text, font);
    const QSizeF size = laid.size();
    const qreal left = horizontal & Qt::AlignRight ? rect.right() + 1 - size.width() : rect.left();
    painter.setFont(font);
    // Centred on the font's line, not the laid-out box, as drawText centres it.
    const qreal line = QFontMetricsF(font).height();
    painter.drawStaticText(QPointF(left, rect.top() + (rect.height() - line) / 2), laid);
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int height = index.data(SidebarModel::HeaderRole).toBool() ? headerHeight : rowHeight;
    return {std::max(option.rect.width(), 190), height};
}

} // namespace orvalis

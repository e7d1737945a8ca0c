#pragma once

#include <QStyledItemDelegate>

namespace orvalis {

// Paints a sidebar row: the page's glyph, its title and, at the right, its badge; section
// header rows get the section's name in small secondary text.
class SidebarDelegate final : public QStyledItemDelegate {
public:
    static constexpr int glyphSize = 22;
    static constexpr int spacing = 9;
    static constexpr int rowHeight = 32;
    static constexpr int headerHeight = 30;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace orvalis

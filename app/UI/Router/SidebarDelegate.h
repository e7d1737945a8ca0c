#pragma once

#include <QHash>
#include <QStaticText>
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

private:
    // A row's text laid out once: titles never change and badges come back to the same few
    // values, so a repaint draws glyphs already shaped instead of shaping the text again.
    const QStaticText& laidOut(const QString& text, const QFont& font) const;
    // Draws `text` left or right aligned in `rect`, centred vertically as drawText does.
    void drawLine(QPainter& painter, const QRect& rect, Qt::Alignment horizontal, const QString& text,
                  const QFont& font) const;

    mutable QHash<QString, QStaticText> texts_;
};

} // namespace orvalis

#pragma once


#include <QColor>
#include <QFont>
#include <QList>

#include <utility>
#include <QStyledItemDelegate>

namespace orvalis {

// Paints a sidebar row: the page's glyph, its title and, at the right, its badge; section
// header rows get the section's name in small secondary text. A row's glyph, title and
// highlight come from one picture per look (state, colours, title), so a repaint costs a blit
// and the badge's text, laid out once per value.
class SidebarDelegate final : public QStyledItemDelegate {
public:
    static constexpr int glyphSize = 22;
    static constexpr int spacing = 9;
    static constexpr int rowHeight = 32;
    static constexpr int headerHeight = 30;

    explicit SidebarDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // What changes on screen when the badge of the row at `index` goes from `before` to
    // `after`: the pixels both badges cover, or the whole row when the title beside them is
    // elided differently.
    QRect badgeChangeArea(const QRect& row, const QModelIndex& index, const QString& before,
                          const QString& after) const;

private:
    // Where a row's parts go for its badge.
    struct RowLayout {
        QRect bounds; // the highlight
        QRect badge;  // empty without a badge
        QRect title;
    };
    RowLayout rowLayout(const QRect& row, const QString& badge) const;
    // The title as shown in `width`: whole, or elided when it does not fit.
    QString shownTitle(const QString& title, int width) const;
    // What a row's picture shows: its highlight, glyph and title.
    struct RowLook {
        QRgb fill;
        QString symbol;
        QRgb tint;
        QRgb titleColour;
        int titleOffset;
        QString title;
        bool operator==(const RowLook&) const = default;
    };
    // The picture's key for a look, made once per look: rows are painted on every pass.
    const QString& pictureKey(const RowLook& look) const;

    QFont titleFont_;
    QFont badgeFont_;
    QFont headerFont_;
    mutable QList<std::pair<RowLook, QString>> keys_;
};

} // namespace orvalis

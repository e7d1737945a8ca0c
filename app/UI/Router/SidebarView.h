#pragma once

#include <QList>
#include <QListView>
#include <QRect>
#include <QSize>
#include <QString>

namespace orvalis {

class SidebarDelegate;

// The sidebar's list. Badges change on nearly every pass; a changed badge repaints only the
// pixels its old and new text cover, not its whole row through a relayout of the list.
class SidebarView final : public QListView {
public:
    explicit SidebarView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // The list's own answer, kept until its layout, size or scroll position moves: the list
    // asks for every row it paints and every badge change asks for its row, and working it
    // out anew styles an item option each time.
    QRect visualRect(const QModelIndex& index) const override;
    void doItemsLayout() override;

protected:
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;

private:
    void rememberBadges();

    SidebarDelegate* delegate_ = nullptr;
    QList<QString> badges_; // what each row shows, by row

    // Where each row lies on the viewport, for the layout, viewport size and scroll position
    // they were taken at.
    struct RowPlaces {
        int layout = -1;
        QSize viewport;
        QPoint offset;
        QList<QRect> rects;
    };
    mutable RowPlaces places_;
    int layout_ = 0; // counts the list's layouts
};

} // namespace orvalis

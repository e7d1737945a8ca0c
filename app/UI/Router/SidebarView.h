#pragma once

#include <QList>
#include <QListView>
#include <QString>

namespace orvalis {

class SidebarDelegate;

// The sidebar's list. Badges change on nearly every pass; a changed badge repaints only the
// pixels its old and new text cover, not its whole row through a relayout of the list.
class SidebarView final : public QListView {
public:
    explicit SidebarView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

protected:
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;

private:
    void rememberBadges();

    SidebarDelegate* delegate_ = nullptr;
    QList<QString> badges_; // what each row shows, by row
};

} // namespace orvalis

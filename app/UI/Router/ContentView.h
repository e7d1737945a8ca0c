#pragma once

#include "app/Core/Values/SidebarItem.h"
#include "app/Model/Models.h"

#include <QWidget>

#include <optional>

class QListView;
class QSplitter;
class QStackedLayout;

namespace orvalis {

class AppModel;
class PageRegistry;
class SidebarModel;

// The main window's root: the sidebar of pages beside the page chosen. The choice is the app
// model's selection, so links, the popover and the overview choose pages by setting it. The
// detail holds one page, built anew on every change of selection.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    // The smallest content; taller where the sidebar's rows need more.
    static constexpr QSize minimumContentSize{720, 520};
    static constexpr int sidebarMinimumWidth = 190;
    static constexpr int sidebarIdealWidth = 210;

    explicit ContentView(Models& models, const PageRegistry& pages, QWidget* parent = nullptr);
    ~ContentView() override;

    // The badge beside an item, from the model's current values.
    static QString badge(SidebarItem item, AppModel& model);
    // The page the detail shows for a selection: none means the overview.
    static SidebarItem routedItem(std::optional<SidebarItem> selection);

    QWidget* page() const { return page_; }
    SidebarItem shownItem() const { return shownItem_; }
    QListView* sidebar() const { return sidebar_; }
    SidebarModel* sidebarModel() const { return sidebarModel_; }

protected:
    bool event(QEvent* event) override;

private:
    void route();
    void selectRow(SidebarItem item);
    void rowActivated(int row);
    void updateWindowTitle();

    Models& models_;
    AppModel& model_;
    const PageRegistry& pages_;
    SidebarModel* sidebarModel_ = nullptr;
    QListView* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QWidget* page_ = nullptr;
    SidebarItem shownItem_ = SidebarItem::overview;
    bool syncing_ = false;
};

} // namespace orvalis

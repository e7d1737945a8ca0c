#pragma once

#include "app/Core/Values/SidebarItem.h"
#include "app/Model/Models.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvalis {

// Builds the page for each sidebar item. Each page plugs its factory in here (see
// registerPages()); an item without one shows a placeholder with the page's title.
class PageRegistry {
public:
    using Factory = std::function<std::unique_ptr<QWidget>(Models&)>;

    // The app's pages, with every built page registered.
    static PageRegistry& shared();

    void setFactory(SidebarItem item, Factory factory);
    bool hasFactory(SidebarItem item) const { return factories_.contains(item); }

    // A new page every call, so a page never keeps the view state of an earlier visit.
    std::unique_ptr<QWidget> make(SidebarItem item, Models& models) const;

    // The stand-in for a page that is not there yet.
    static std::unique_ptr<QWidget> placeholder(SidebarItem item);
    static inline const char* const placeholderText = "This page is not built yet.";

private:
    QHash<SidebarItem, Factory> factories_;
};

// Plugs every built page into the registry; each page adds its line here.
void registerPages(PageRegistry& registry);

} // namespace orvalis

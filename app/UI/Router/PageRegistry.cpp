/*
 * Holds one page factory per sidebar item and builds pages from them. The shared registry is made
 * once, on first use, and filled by registerPages. make asks the item's factory for a page and
 * falls back to a placeholder when the item has no factory or its factory gives back nothing. The
 * placeholder shows the item's glyph and title above a short note in secondary text.
 */
#include "app/UI/Router/PageRegistry.h"

#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvalis {

PageRegistry& PageRegistry::shared()
{
    // A function-local static is initialised once, even when first reached from several threads;
    // the registry is never deleted, so references to it stay valid for the program's whole run.
    static PageRegistry* registry = [] {
        auto* made = new PageRegistry;
        registerPages(*made);
        return made;
    }();
    return *registry;
}

void PageRegistry::setFactory(SidebarItem item, Factory factory)
{
    // An empty factory removes the entry, so hasFactory then reports false and make shows the
    // placeholder.
    if (factory) {
        factories_.insert(item, std::move(factory));
    } else {
        factories_.remove(item);
    }
}

std::unique_ptr<QWidget> PageRegistry::make(SidebarItem item, Models& models) const
{
    if (const auto it = factories_.constFind(item); it != factories_.cend()) {
        // A factory may give back null, as the sound, storage and AI usage factories do when their
        // model is absent; that item then gets the placeholder too.
        if (auto page = (*it)(models)) return page;
    }
    return placeholder(item);
}

std::unique_ptr<QWidget> PageRegistry::placeholder(SidebarItem item)
{
    auto page = std::make_unique<QWidget>();
    page->setObjectName(QStringLiteral("placeholder-") + rawValue(item));
    auto* layout = new QVBoxLayout(page.get());
    const int padding = static_cast<int>(Style::Size::pagePadding);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(static_cast<int>(Style::Size::sectionSpacing));

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new Glyph(symbol(item), Style::namedColor(colorName(item), page->palette()), 28));
    auto* title = new QLabel(orvalis::title(item));
    title->setFont(Typography::font(22, QFont::Bold));
    heading->addWidget(title);
    heading->addStretch();
    layout->addLayout(heading);

    auto* note = new QLabel(L10n::tr(placeholderText));
    note->setObjectName(QStringLiteral("placeholderText"));
    note->setFont(Typography::font(Typography::TextStyle::body));
    QPalette secondary = note->palette();
    // The note's colour comes from the page's palette, so it matches the page it sits on.
    secondary.setColor(QPalette::WindowText, Style::secondaryText(page->palette()));
    note->setPalette(secondary);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

} // namespace orvalis

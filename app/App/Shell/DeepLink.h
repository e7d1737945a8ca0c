#pragma once

#include "app/Core/Values/SidebarItem.h"

#include <QStringList>
#include <QStringView>

#include <optional>

namespace orvalis::DeepLink {

// Links the widget and xdg-open hand us have the form "orvalis://page/<item>".
inline constexpr qsizetype maximumLinkLength = 2048;

// The page a list of links opens: the first link whose scheme is exactly "orvalis" and whose
// host is exactly "page" acts; its last path component names the page, and anything that is
// no page name opens the overview. No matching link gives no page (nothing happens).
// Scheme and host are compared on the raw text, since QUrl lower-cases both; links longer
// than maximumLinkLength are ignored.
std::optional<SidebarItem> page(const QStringList& links);

// The page of one link, or none when the link does not address this app's pages.
std::optional<SidebarItem> pageOfLink(QStringView link);

} // namespace orvalis::DeepLink

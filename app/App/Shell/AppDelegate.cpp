/*
 * Turns launch, reopen and link events into calls to showWindow. It passes no page for the first
 * launch or a reopen, and the linked page for a link. A later launch with hasLaunched true shows
 * nothing.
 */
#include "app/App/Shell/AppDelegate.h"

#include "app/App/Shell/DeepLink.h"
#include "platform/runtime/Settings.h"

namespace orvalis {

AppDelegate::AppDelegate(Settings& settings, ShowWindow showWindow)
    : settings_(settings), showWindow_(std::move(showWindow))
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (!settings_.boolValue(hasLaunchedKey).value_or(false)) showWindow_(std::nullopt);
}

bool AppDelegate::applicationShouldHandleReopen(bool /*hasVisibleWindows*/)
{
    showWindow_(std::nullopt);
    return true;
}

void AppDelegate::openUrls(const QStringList& links)
{
    if (const auto page = DeepLink::page(links)) showWindow_(page);
}

} // namespace orvalis

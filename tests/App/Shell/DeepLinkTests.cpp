/*
 * Checks DeepLink::page against a table of link lists. A well-formed page link with a known name
 * yields that page, and one with an unknown or missing name yields overview. A list in which no
 * link matches the scheme and host yields no page.
 */
#include "app/App/Shell/DeepLink.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// One table row: a readable name, the links handed over together, and the expected page or
// nullopt.
struct LinkCase {
    const char* name;
    QStringList links;
    std::optional<SidebarItem> page;
};

// Lets the test runner list each case by its name instead of its bytes.
void PrintTo(const LinkCase& linkCase, std::ostream* out)
{
    *out << linkCase.name;
}

class DeepLinkTable : public testing::TestWithParam<LinkCase> {};

TEST_P(DeepLinkTable, OpensThePageOfTheFirstMatchingLink)
{
    // The case name is streamed into the failure message, so a failing row is identified beyond
    // its index-based test name.
    EXPECT_EQ(DeepLink::page(GetParam().links), GetParam().page) << GetParam().name;
}

// Exactly maximumLinkLength characters, so with the prefix in front the whole link is longer than
// maximumLinkLength.
const QString longTail(DeepLink::maximumLinkLength, u'x');

// Scheme and host must be lower case. Percent-encoding, query, fragment, a trailing slash and
// leading path components are tolerated, with only the last component naming the page.
INSTANTIATE_TEST_SUITE_P(
    Links, DeepLinkTable,
    testing::Values(
        LinkCase{"page name", {"orvalis://page/cpu"}, SidebarItem::cpu},
        LinkCase{"camel-case page name", {"orvalis://page/devServers"}, SidebarItem::devServers},
        LinkCase{"unknown page", {"orvalis://page/nothing"}, SidebarItem::overview},
        LinkCase{"page name in other case", {"orvalis://page/CPU"}, SidebarItem::overview},
        LinkCase{"no path", {"orvalis://page"}, SidebarItem::overview},
        LinkCase{"empty path", {"orvalis://page/"}, SidebarItem::overview},
        LinkCase{"trailing slash", {"orvalis://page/memory/"}, SidebarItem::memory},
        LinkCase{"earlier components", {"orvalis://page/a/b/disk"}, SidebarItem::disk},
        LinkCase{"earlier components, unknown last", {"orvalis://page/cpu/x"}, SidebarItem::overview},
        LinkCase{"percent-encoded", {"orvalis://page/%63pu"}, SidebarItem::cpu},
        LinkCase{"query and fragment", {"orvalis://page/gpu?from=widget#top"}, SidebarItem::gpu},
        LinkCase{"upper-case scheme", {"ORVALIS://page/cpu"}, std::nullopt},
        LinkCase{"upper-case host", {"orvalis://PAGE/cpu"}, std::nullopt},
        LinkCase{"other host", {"orvalis://pages/cpu"}, std::nullopt},
        LinkCase{"other scheme", {"https://page/cpu"}, std::nullopt},
        LinkCase{"no authority", {"orvalis:page/cpu"}, std::nullopt},
        LinkCase{"plain word", {"cpu"}, std::nullopt},
        LinkCase{"nothing", {}, std::nullopt},
        LinkCase{"two links: first acts", {"orvalis://page/energy", "orvalis://page/cpu"}, SidebarItem::energy},
        LinkCase{"first non-matching skipped", {"orvalis://other/cpu", "orvalis://page/sound"}, SidebarItem::sound},
        LinkCase{"over-long link ignored", {"orvalis://page/cpu?" + longTail, "orvalis://page/alerts"},
                 SidebarItem::alerts}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::to_string(info.index); });

} // namespace
} // namespace orvalis

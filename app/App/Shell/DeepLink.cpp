/*
 * Parses deep links by slicing the raw text rather than with a URL parser. pageOfLink checks the
 * scheme before the first colon, reduces the authority after "//" to its host, then hands the last
 * path component to fromRawValue. page returns the result of the first link that pageOfLink
 * accepts.
 */
#include "app/App/Shell/DeepLink.h"

#include <QByteArray>
#include <QString>

namespace orvalis::DeepLink {
namespace {

// The last component of a path, percent-decoded; a trailing slash does not count as a
// component of its own ("/cpu/" ends in "cpu").
QString lastPathComponent(QStringView path)
{
    while (path.endsWith(u'/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView component = slash < 0 ? path : path.mid(slash + 1);
    return QString::fromUtf8(QByteArray::fromPercentEncoding(component.toUtf8()));
}

} // namespace

std::optional<SidebarItem> pageOfLink(QStringView link)
{
    if (link.size() > maximumLinkLength) return std::nullopt;
    const qsizetype colon = link.indexOf(u':');
    if (colon < 0 || link.first(colon) != u"orvalis") return std::nullopt;
    QStringView rest = link.mid(colon + 1);
    if (!rest.startsWith(u"//")) return std::nullopt;
    rest = rest.mid(2);

    qsizetype authorityEnd = rest.size();
    for (const QChar end : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(end);
        if (at >= 0 && at < authorityEnd) authorityEnd = at;
    }
    QStringView host = rest.first(authorityEnd);
    if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0) host = host.mid(at + 1);
    if (const qsizetype port = host.indexOf(u':'); port >= 0) host = host.first(port);
    if (host != u"page") return std::nullopt;

    QStringView path = rest.mid(authorityEnd);
    for (const QChar end : {u'?', u'#'}) {
        if (const qsizetype at = path.indexOf(end); at >= 0) path = path.first(at);
    }
    // Any component that fromRawValue rejects still counts as a page link and opens the overview
    // rather than giving none.
    return fromRawValue<SidebarItem>(lastPathComponent(path)).value_or(SidebarItem::overview);
}

std::optional<SidebarItem> page(const QStringList& links)
{
    for (const QString& link : links) {
        if (auto item = pageOfLink(link)) return item;
    }
    return std::nullopt;
}

} // namespace orvalis::DeepLink

#include "app/UI/Kit/DesktopIconProvider.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>

namespace orvalis {
namespace {

QIcon genericIcon(const QString& path)
{
    QFileIconProvider provider;
    const QFileInfo info(path);
    if (info.exists()) {
        const QIcon icon = provider.icon(info);
        if (!icon.isNull()) return icon;
    }
    return provider.icon(QAbstractFileIconProvider::File);
}

} // namespace

std::optional<QIcon> DesktopIconProvider::entryIcon(const QString& path) const
{
    const QString name = names_ ? names_->iconName(path) : QString();
    if (QDir::isAbsolutePath(name)) {
        if (QFileInfo(name).isFile()) {
            QIcon icon(name);
            if (!icon.isNull()) return icon;
        }
    } else if (!name.isEmpty()) {
        const QIcon themed = QIcon::fromTheme(name);
        if (!themed.isNull()) return themed;
    }
    return std::nullopt;
}

QIcon DesktopIconProvider::iconForPath(const QString& path)
{
    if (auto icon = entryIcon(path)) return *icon;
    return genericIcon(path);
}

} // namespace orvalis

#include "app/UI/Kit/DesktopIconProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace orvalis {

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
        // Our own entry names our icon, which the theme lacks until the app is installed; the
        // app carries it built in.
        if (name == QGuiApplication::desktopFileName() && !QGuiApplication::windowIcon().isNull())
            return QGuiApplication::windowIcon();
    }
    return std::nullopt;
}

QIcon DesktopIconProvider::iconForPath(const QString& path)
{
    // A blank document says nothing about a program; no picture lets the caller draw its symbol.
    return entryIcon(path).value_or(QIcon());
}

} // namespace orvalis

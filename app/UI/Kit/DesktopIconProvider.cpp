#include "app/UI/Kit/DesktopIconProvider.h"

#include "Helper/Shared/Files/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>

namespace orvalis {
namespace {

// Desktop entries are small; a larger file is not one and is not read whole.
constexpr qint64 maximumEntrySize = 256 * 1024;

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

QString DesktopIconProvider::desktopEntryIconName(const QString& desktopFilePath)
{
    // Only a regular file is read: a FIFO in the entry's place must not hold up the caller.
    const auto contents = RegularFile::read(QFile::encodeName(desktopFilePath).toStdString(), maximumEntrySize);
    if (!contents) return {};
    const QList<QByteArray> lines = QByteArray::fromStdString(*contents).split('\n');
    bool inMainGroup = false;
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || !line.startsWith("Icon")) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != "Icon") continue;
        return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}

std::optional<QIcon> DesktopIconProvider::entryIcon(const QString& path)
{
    if (!path.endsWith(QLatin1String(".desktop"))) return std::nullopt;
    const QString name = desktopEntryIconName(path);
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

/*
 * Stores the widget snapshot as a JSON file that the app writes and the widget host reads. Writing
 * encodes first, creates a missing folder, and then replaces the file atomically. Reading caps the
 * size before decoding.
 */
#include "Shared/Widget/WidgetShared.h"

#include "Helper/Shared/Files/RegularFile.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orvalis::WidgetShared {

const QString& snapshotURL()
{
    static const QString url = Paths::applicationSupport() + QStringLiteral("/Orvalis/Widget/widget.json");
    return url;
}

bool writeSnapshot(const WidgetSnapshot& snapshot, const QString& path)
{
    const auto json = WidgetSnapshot::encode(snapshot);
    if (!json) return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        // Our folders are private to the user; mkpath alone would follow the umask.
        const QString parent = QFileInfo(folder).absolutePath();
        // For the default path, the folders above it are left to Paths::dataFolder(); for any
        // other path, mkpath makes the parent. Either way the last folder is made with mode 0700,
        // and a failed mkdir shows up as a failed write.
        if (path == snapshotURL()) (void)Paths::dataFolder();
        else QDir().mkpath(parent);
        (void)::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    return RegularFile::writeAtomically(QFile::encodeName(path).toStdString(), json->toStdString());
}

std::optional<WidgetSnapshot> readSnapshot(const QString& path)
{
    const auto contents = SmallFile::readUserFile(QFile::encodeName(path).constData(), maxSnapshotBytes);
    if (!contents) return std::nullopt;
    return WidgetSnapshot::decode(QByteArray::fromStdString(*contents));
}

} // namespace orvalis::WidgetShared

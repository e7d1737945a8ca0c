/*
 * Reads, checks, encodes and writes the widget host's registry file. inspect() checks the file
 * with lstat, type, size and access before reading it and passing it to parse(). read() keeps only
 * the widgets from that result. write() makes any missing folders and then replaces the file with
 * the output of encode().
 */
#include "platform/linux/widgetcenter/WidgetRegistry.h"

#include "Helper/Shared/Base/Numeric.h"
#include "Helper/Shared/Files/RegularFile.h"
#include "Helper/Shared/Files/SmallFile.h"
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis::WidgetRegistry {
namespace {

// Accepts only a JSON number that fits an int and is whole: 3.5 fails because 3 differs from 3.5,
// and 1e12 fails the range check.
std::optional<int> coordinate(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    const auto whole = checkedInteger<int>(value.toDouble());
    if (!whole || double(*whole) != value.toDouble()) return std::nullopt;
    return whole;
}

} // namespace

QString path()
{
    return Paths::applicationSupport() + QStringLiteral("/Orvalis/Widget/instances.json");
}

std::optional<QList<RegisteredWidget>> parse(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Bad JSON, or a root that is not an array, gives no value.
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<RegisteredWidget> widgets;
    for (const QJsonValue& entry : document.array()) {
        const QJsonValue kind = entry[QLatin1String("kind")];
        const QJsonValue family = entry[QLatin1String("family")];
        // One malformed entry fails the whole list, unlike a bad position, which is only left out.
        if (!entry.isObject() || !kind.isString() || !family.isString()) return std::nullopt;
        RegisteredWidget widget{{kind.toString(), family.toString()}, std::nullopt};
        const auto x = coordinate(entry[QLatin1String("x")]);
        const auto y = coordinate(entry[QLatin1String("y")]);
        // A position is kept only when both x and y are valid.
        if (x && y) widget.position = QPoint(*x, *y);
        widgets.append(widget);
    }
    return widgets;
}

Reading inspect(const QString& path)
{
    const std::string name = QFile::encodeName(path).toStdString();
    struct stat status {};
    // Only a registry that is not there means "no widgets"; one we cannot read is a failure.
    if (::lstat(name.c_str(), &status) != 0) {
        // A missing file is reported as an empty list with missing set; every other lstat failure
        // carries the strerror text.
        if (errno == ENOENT) return {QList<RegisteredWidget>{}, true, {}};
        return {std::nullopt, false, QString::fromLocal8Bit(std::strerror(errno))};
    }
    // lstat does not follow links, so a symbolic link is refused here instead of being read
    // through.
    if (S_ISLNK(status.st_mode)) return {std::nullopt, false, QStringLiteral("it is a symbolic link, not a regular file")};
    if (!S_ISREG(status.st_mode)) return {std::nullopt, false, QStringLiteral("it is not a regular file")};
    // The size limit is checked before anything is read, and the read itself is capped at the same
    // size.
    if (std::size_t(status.st_size) > maxBytes)
        return {std::nullopt, false, QStringLiteral("it is larger than %1 bytes").arg(maxBytes)};
    if (::access(name.c_str(), R_OK) != 0) return {std::nullopt, false, QString::fromLocal8Bit(std::strerror(errno))};
    const auto contents = SmallFile::readUserFile(name.c_str(), maxBytes);
    if (!contents) return {std::nullopt, false, QStringLiteral("it cannot be read")};
    auto widgets = parse(QByteArray::fromStdString(*contents));
    if (!widgets) return {std::nullopt, false, QStringLiteral("it is not a list of widgets")};
    return {std::move(widgets), false, {}};
}

std::optional<QList<RegisteredWidget>> read(const QString& path)
{
    return inspect(path).widgets;
}

QByteArray encode(const QList<RegisteredWidget>& widgets)
{
    QJsonArray list;
    for (const RegisteredWidget& widget : widgets) {
        // Coordinates are written only for placed widgets, so parse() on the result gives back the
        // same list.
        QJsonObject object{{"kind", widget.configuration.kind}, {"family", widget.configuration.family}};
        if (widget.position) {
            object.insert("x", widget.position->x());
            object.insert("y", widget.position->y());
        }
        list.append(object);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

bool write(const QString& path, const QList<RegisteredWidget>& widgets)
{
    const QString folder = QFileInfo(path).absolutePath();
    // For a path ending in Orvalis/Widget/instances.json, mkpath makes the folders above Orvalis
    // with default modes, and the last two levels are made with mode 0700. The results of mkdir
    // are ignored; a failure shows up when the write fails.
    if (!QFileInfo::exists(folder)) {
        // Our folders are private to the user; mkpath alone would follow the umask.
        const QString dataFolder = QFileInfo(folder).absolutePath();
        QDir().mkpath(QFileInfo(dataFolder).absolutePath());
        (void)::mkdir(QFile::encodeName(dataFolder).constData(), 0700);
        (void)::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    return RegularFile::writeAtomically(QFile::encodeName(path).toStdString(), encode(widgets).toStdString());
}

} // namespace orvalis::WidgetRegistry

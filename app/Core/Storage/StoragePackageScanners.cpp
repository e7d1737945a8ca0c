/*
 * Measures the package-manager caches, the Homebrew download cache and Docker's reclaimable space,
 * and turns each into a StorageCategory with its items and clean-up action. Package caches are
 * measured as files under the layout's paths. Homebrew asks brew for its cache folder and falls
 * back to the layout's default when the answer is unusable. Docker first learns which engine the
 * client talks to, refuses anything but a local socket, then parses docker system df per type.
 * Every docker call passes the same --host, so measuring and pruning reach one engine.
 */
#include "app/Core/Storage/StorageScan.h"

#include "app/Core/Storage/StorageReach.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace orvalis::StorageScan {
namespace {

// The engine docker talks to when nothing overrides it.
const QString kDefaultDockerHost = QStringLiteral("unix:///var/run/docker.sock");

// The engine endpoint docker would use: DOCKER_HOST, else the current context's. Both the
// measurement and the clean-up name it explicitly, so they reach the same engine.
QString dockerEndpoint(const QString& docker, const StorageEnvironment& environment)
{
    if (!environment.dockerHost.isEmpty()) return environment.dockerHost;
    // Only the first line of the printed endpoint is used, trimmed, and an empty reply means the
    // default socket.
    const QString context =
        environment.run(docker,
                        {QStringLiteral("context"), QStringLiteral("inspect"), QStringLiteral("--format"),
                         QStringLiteral("{{.Endpoints.docker.Host}}")},
                        3)
            .trimmed();
    // A client without contexts always uses the default socket.
    return context.isEmpty() ? kDefaultDockerHost : context.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool isLocalEngine(const QString& host)
{
    return host.startsWith(QLatin1String("unix:///")) && !host.contains(QChar(0)) && !host.contains(QLatin1Char('\n'));
}

// A zero-byte Docker category with no items, so only the note is shown.
StorageCategory dockerNote(QString note)
{
    return StorageCategory{StorageKind::docker, 0, {}, StorageAction::trash(), std::move(note)};
}

} // namespace

QByteArrayList cachePaths(StorageKind kind, const StoragePlaces& places)
{
    // A kind with no entry in the table, such as homebrew or docker, gives an empty list.
    return places.packageCaches.value(kind);
}

std::optional<StorageCategory> packageCache(StorageKind kind, const StorageEnvironment& environment, std::stop_token stop)
{
    QList<StorageItem> items;
    // One reach object is shared by every path of the kind, so the note it yields covers all of
    // them.
    StorageReach reach(environment);
    // Paths that fileItem cannot measure are skipped, so a kind can end up with fewer items than
    // paths, or with none.
    for (const QByteArray& path : cachePaths(kind, environment.places)) {
        if (auto item = fileItem(kind, path, environment.places.homeRelative(path), std::nullopt, std::nullopt,
                                 environment, stop, &reach))
            items.append(std::move(*item));
    }
    return category(kind, std::move(items), reach.note());
}

bool isUsableHomebrewCache(const QByteArray& path, const StorageEnvironment& environment)
{
    // Requires an absolute path without NUL that resolves to an existing directory and is neither
    // / nor home nor any folder that holds home. For example, a brew that prints /home/ann makes
    // the layout default be used.
    if (!path.startsWith('/') || path.contains('\0')) return false;
    const FileTree& files = *environment.files;
    const std::optional<QByteArray> resolved = files.resolve(path);
    if (!resolved) return false;
    const std::optional<FileStat> stat = files.stat(*resolved);
    if (!stat || stat->type != FileType::directory) return false;
    // Home is compared in resolved form, or as given when it cannot be resolved.
    const QByteArray home = files.resolve(environment.places.home).value_or(environment.places.home);
    return *resolved != "/" && !isInside(home, *resolved);
}

std::optional<StorageCategory> homebrew(const StorageEnvironment& environment, std::stop_token stop)
{
    const std::optional<QByteArray> brew = executable(environment.places.homebrewExecutables, *environment.files);
    if (!brew || !environment.run) return std::nullopt;
    const QString brewPath = QString::fromUtf8(*brew);
    // The printed path is trimmed and taken as UTF-8 bytes, and an empty or unusable answer falls
    // back to places.homebrewCache.
    const QByteArray printed = environment.run(brewPath, {QStringLiteral("--cache")}, 10).trimmed().toUtf8();
    const QByteArray cache = isUsableHomebrewCache(printed, environment) ? printed : environment.places.homebrewCache;
    std::optional<StorageItem> item = fileItem(StorageKind::homebrew, cache, environment.places.homeRelative(cache),
                                               std::nullopt, std::nullopt, environment, stop);
    if (!item) return std::nullopt;
    const qint64 bytes = item->bytes;
    // Removal is left to brew cleanup --prune=all, not to deleting the measured folder.
    return StorageCategory{StorageKind::homebrew, bytes, {std::move(*item)},
                           StorageAction::command(brewPath, {QStringLiteral("cleanup"), QStringLiteral("--prune=all")},
                                                  600),
                           std::nullopt};
}

// Reads the leading number and unit of docker's size text. For "2.3GB (45%)", the first
// space-separated piece "2.3GB" splits into digits "2.3" and unit "GB", giving 2300000000. Units
// are decimal and matched case-insensitively; a missing or unknown unit such as "B" multiplies by
// 1.
qint64 dockerBytes(QStringView text)
{
    const QList<QStringView> pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringView piece = pieces.isEmpty() ? QStringView() : pieces.constFirst();
    qsizetype numberEnd = 0;
    while (numberEnd < piece.size()
           && ((piece[numberEnd] >= QLatin1Char('0') && piece[numberEnd] <= QLatin1Char('9'))
               || piece[numberEnd] == QLatin1Char('.')))
        ++numberEnd;
    const QString unit = piece.sliced(numberEnd).toString().toUpper();
    static const QHash<QString, double> multipliers{{QStringLiteral("KB"), 1e3},
                                                    {QStringLiteral("MB"), 1e6},
                                                    {QStringLiteral("GB"), 1e9},
                                                    {QStringLiteral("TB"), 1e12}};
    const QStringView digits = piece.first(numberEnd);
    const qsizetype points = digits.count(QLatin1Char('.'));
    // More than one point, or no digits at all, gives 0: "", "." and "1.2.3" all return 0.
    if (points > 1 || digits.size() == points) return 0;
    bool valid = false;
    double number = digits.toDouble(&valid);
    // A well-formed number that does not parse is one too large for a double.
    if (!valid) number = std::numeric_limits<double>::infinity();
    // Zero gives 0, while infinity passes on and is clamped to the largest qint64 below.
    if (!(number > 0)) return 0;
    const double bytes = std::round(number * multipliers.value(unit, 1.0));
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // 2^63 itself is the first double that no longer fits.
    if (!(bytes < 9223372036854775808.0)) return largest;
    return qint64(bytes);
}

std::optional<StorageCategory> docker(const StorageEnvironment& environment, std::stop_token)
{
    const std::optional<QByteArray> found = executable(environment.places.dockerExecutables, *environment.files);
    if (!found || !environment.run) return std::nullopt;
    const QString docker = QString::fromUtf8(*found);
    const QString host = dockerEndpoint(docker, environment);
    if (!isLocalEngine(host))
        return dockerNote(L10n::tr("Docker uses an engine on another computer, so nothing is measured or removed here."));

    const QString output = environment.run(docker,
                                           {QStringLiteral("--host"), host, QStringLiteral("system"), QStringLiteral("df"),
                                            QStringLiteral("--format"), QStringLiteral("{{json .}}")},
                                           3);
    QHash<QString, qint64> reclaimable;
    // Each line should be one JSON object with string fields Type and Reclaimable; any other line
    // is skipped, and a repeated Type keeps the last value.
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (!document.isObject()) continue;
        const QJsonValue type = document.object().value(QLatin1String("Type"));
        const QJsonValue bytes = document.object().value(QLatin1String("Reclaimable"));
        if (!type.isString() || !bytes.isString()) continue;
        reclaimable.insert(type.toString(), dockerBytes(bytes.toString()));
    }
    // No parsable line at all is treated as the engine not running.
    if (reclaimable.isEmpty())
        return dockerNote(L10n::tr("Docker is installed but not running, so there is nothing to measure."));

    // Only containers and build cache count towards the total, because system prune -f removes
    // those but neither unused tagged images nor volumes, which are reported in the note instead.
    const qint64 total = saturatingAdd(int64_t{reclaimable.value(QStringLiteral("Containers"))},
                                       int64_t{reclaimable.value(QStringLiteral("Build Cache"))});
    QStringList kept;
    // Images need at least one byte and volumes more than zero, the same test for integers. With
    // at most these two entries, kept[0] and kept[1] cover the two-entry case.
    if (const qint64 images = reclaimable.value(QStringLiteral("Images")); images >= 1)
        kept << L10n::format("%@ in unused images", Format::bytes(double(images)));
    if (const qint64 volumes = reclaimable.value(QStringLiteral("Local Volumes")); volumes > 0)
        kept << L10n::format("%@ in volumes", Format::bytes(double(volumes)));
    std::optional<QString> note;
    if (!kept.isEmpty()) {
        const QString list = kept.size() == 1 ? kept.constFirst() : L10n::format("%@ and %@", kept[0], kept[1]);
        note = L10n::format("Kept: %@. Remove those from Docker itself if you are sure.", list);
    }
    QList<StorageItem> items;
    // A single synthetic item stands for the whole prune. When nothing is reclaimable, the
    // category has no items but still carries the prune action.
    if (total >= 1)
        items.append(StorageItem{QStringLiteral("docker-prune"), StorageKind::docker, QStringLiteral("docker system prune"),
                                 L10n::tr("Up to this much, plus dangling images"), total, {}, std::nullopt});
    return StorageCategory{StorageKind::docker, total, std::move(items),
                           StorageAction::command(docker,
                                                  {QStringLiteral("--host"), host, QStringLiteral("system"),
                                                   QStringLiteral("prune"), QStringLiteral("-f")},
                                                  300),
                           std::move(note)};
}

} // namespace orvalis::StorageScan

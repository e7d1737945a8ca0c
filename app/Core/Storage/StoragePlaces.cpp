/*
 * Builds the table of native paths the scanners search, either for a Mac-style home or for Linux,
 * which starts from the Mac table and replaces what differs with the user's XDG folders. It also
 * provides the byte-path helpers both layouts use. Paths stay raw bytes throughout and become text
 * only for display and for item ids, where bytes that are not UTF-8 are percent-encoded.
 */
#include "app/Core/Storage/StoragePlaces.h"

#include "app/Core/Storage/StorageItem.h"

#include <QStringDecoder>

namespace orvalis {
namespace {

// An empty or root folder yields "/" plus the relative part, so no double slash appears: join("/",
// "x") is "/x", and join("/home/ann", "Downloads") is "/home/ann/Downloads".
QByteArray join(const QByteArray& folder, const QByteArray& relative)
{
    if (folder.isEmpty() || folder == "/") return '/' + relative;
    return folder + '/' + relative;
}

} // namespace

QByteArray lastComponent(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A path without a slash is its own last component; "/a/b" gives "b", and "/a/" gives an empty
    // name.
    return slash < 0 ? path : path.sliced(slash + 1);
}

QByteArray parentPath(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // Covers both a top-level entry like "/a" and a bare name with no slash; "/a/b" gives "/a".
    if (slash <= 0) return QByteArrayLiteral("/");
    return path.first(slash);
}

bool isInside(const QByteArray& path, const QByteArray& folder)
{
    if (folder == "/") return path.startsWith('/');
    // Matches only at component boundaries, so "/a/bc" is not inside "/a". path.at stays in range
    // because a path that starts with folder and is not equal to it is longer.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

QByteArray StoragePlaces::inHome(const QByteArray& relative) const
{
    return join(home, relative);
}

// With home /home/ann, /home/ann/x becomes "~/x" and home itself becomes "~"; an empty or root
// home never abbreviates.
QString StoragePlaces::homeRelative(const QByteArray& path) const
{
    // Only at a component boundary: /home/ann2 is not inside /home/ann.
    if (!home.isEmpty() && home != "/" && isInside(path, home))
        return QLatin1Char('~') + displayPath(path.sliced(home.size()));
    return displayPath(path);
}

StoragePlaces StoragePlaces::macLayout(const QByteArray& home)
{
    StoragePlaces places;
    places.home = home;
    places.trashFiles = places.inHome(".Trash");
    places.downloads = places.inHome("Downloads");
    places.appCaches = places.inHome("Library/Caches");
    places.xcode = places.inHome("Library/Developer/Xcode");
    places.simulator = places.inHome("Library/Developer/CoreSimulator");
    // Turns home-relative paths into full paths in the same order, which is the order packageCache
    // measures them in.
    const auto inHome = [&](QByteArrayList relative) {
        for (QByteArray& path : relative) path = places.inHome(path);
        return relative;
    };
    places.packageCaches = {
        {StorageKind::npm, inHome({".npm/_cacache"})},
        {StorageKind::pnpm, inHome({"Library/pnpm/store", "Library/Caches/pnpm"})},
        {StorageKind::yarn, inHome({"Library/Caches/Yarn", ".yarn/berry/cache"})},
        {StorageKind::pip, inHome({"Library/Caches/pip"})},
        {StorageKind::uv, inHome({".cache/uv", "Library/Caches/uv"})},
        {StorageKind::cargo, inHome({".cargo/registry/cache", ".cargo/registry/src"})},
        {StorageKind::go, inHome({"Library/Caches/go-build"})},
        {StorageKind::cocoapods, inHome({"Library/Caches/CocoaPods"})},
        {StorageKind::gradle, inHome({".gradle/caches"})},
    };
    places.homebrewCache = places.inHome("Library/Caches/Homebrew");
    // Fixed candidate locations; the layout only lists them and does not check that they exist.
    places.homebrewExecutables = {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"};
    places.dockerExecutables = {"/opt/homebrew/bin/docker", "/usr/local/bin/docker",
                                "/Applications/Docker.app/Contents/Resources/bin/docker",
                                places.inHome(".docker/bin/docker"), places.inHome(".orbstack/bin/docker")};
    // Entry names under appCaches that are left out there because a package kind measures them.
    // They must match the folder names in packageCaches, such as "Yarn" for Library/Caches/Yarn.
    places.devCacheFolders = {"Homebrew", "pip", "go-build", "CocoaPods", "Yarn", "pnpm", "uv"};
    places.projectRoots = {"Dev Projects", "Projects", "Developer", "code", "src", "GitHub"};
    return places;
}

StoragePlaces StoragePlaces::linuxLayout(const UserFolders& folders)
{
    // Starting from the Mac table keeps home, xcode, simulator and projectRoots, which Linux does
    // not override.
    StoragePlaces places = macLayout(folders.home);
    // The freedesktop home trash: files/ holds the entries, info/ their deletion records.
    places.trashFiles = join(folders.dataHome, "Trash/files");
    places.trashInfo = join(folders.dataHome, "Trash/info");
    places.downloads = folders.downloads;
    places.appCaches = folders.cacheHome;
    // The caches that live in the XDG cache folder are looked for there, wherever it is.
    const auto inCache = [&](const QByteArray& name) { return join(folders.cacheHome, name); };
    places.packageCaches = {
        {StorageKind::npm, {places.inHome(".npm/_cacache")}},
        {StorageKind::pnpm, {join(folders.dataHome, "pnpm/store"), inCache("pnpm")}},
        {StorageKind::yarn, {inCache("yarn"), places.inHome(".yarn/berry/cache")}},
        {StorageKind::pip, {inCache("pip")}},
        {StorageKind::uv, {inCache("uv")}},
        {StorageKind::cargo, {places.inHome(".cargo/registry/cache"), places.inHome(".cargo/registry/src")}},
        {StorageKind::go, {inCache("go-build")}},
        {StorageKind::cocoapods, {inCache("CocoaPods")}},
        {StorageKind::gradle, {places.inHome(".gradle/caches")}},
    };
    places.homebrewCache = inCache("Homebrew");
    places.homebrewExecutables = {"/home/linuxbrew/.linuxbrew/bin/brew", places.inHome(".linuxbrew/bin/brew"),
                                  "/opt/homebrew/bin/brew", "/usr/local/bin/brew"};
    places.dockerExecutables = {"/usr/bin/docker", "/usr/local/bin/docker", places.inHome(".docker/bin/docker"),
                                places.inHome("bin/docker"), "/snap/bin/docker"};
    // Every package cache directly below the cache folder, so no path belongs to two kinds.
    places.devCacheFolders = {"Homebrew", "pip", "go-build", "CocoaPods", "yarn", "pnpm", "uv"};
    // A home folder named "projects" therefore still matches the root name "Projects".
    places.projectRootsIgnoreCase = true;
    return places;
}

QString storageItemId(const QByteArray& path)
{
    // A fresh stateless decoder per call, so one path's decoding errors never carry over to the
    // next.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(path);
    if (!decoder.hasError()) return text;
    // Bytes that are not valid UTF-8 get "%" plus the percent-encoded path with slashes kept, so
    // the id is ASCII and the same bytes always give the same id.
    return QLatin1Char('%') + QString::fromLatin1(path.toPercentEncoding("/"));
}

QString displayPath(const QByteArray& path)
{
    // Invalid UTF-8 becomes replacement characters, so unlike storageItemId this text may not map
    // back to the bytes.
    return QString::fromUtf8(path);
}

} // namespace orvalis

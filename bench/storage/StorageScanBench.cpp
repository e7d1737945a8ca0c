// A scan of every storage kind over a generated home of 200 000 files against a bare
// openat/fstatat walk that sums the allocated blocks of the same tree (what `du` does). The
// home is made in a temporary folder and removed at the end. The figure that matters is the
// ratio of the two, printed last.
#include "app/Core/Storage/StorageScan.h"
#include "platform/linux/storage/LinuxFileTree.h"
#include "platform/runtime/Clock.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace orvalis;

constexpr int kFiles = 200'000;
constexpr int kFilesPerFolder = 100;

std::string gHome;

void makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

// Spreads the files over the places the scanners read: package caches, app caches, projects
// with node_modules, downloads and the Trash. Every 50th file holds a byte; the rest are empty
// so the tree stays small on disk while every entry still has to be looked at.
void generateHome(const std::string& home)
{
    const std::vector<std::string> places{
        ".npm/_cacache/content-v2", ".cache/pip/http", ".cache/app-one/blobs", ".cache/app-two/data",
        ".cargo/registry/src/index", ".gradle/caches/modules", "Projects/web/node_modules",
        "Projects/api/src", "Downloads/archive", ".local/share/Trash/files/old"};
    int made = 0;
    for (int folder = 0; made < kFiles; ++folder) {
        const std::string path = home + '/' + places[size_t(folder) % places.size()] + "/d" + std::to_string(folder);
        makeFolders(path);
        for (int i = 0; i < kFilesPerFolder && made < kFiles; ++i, ++made) {
            const std::string file = path + "/f" + std::to_string(i);
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            if (made % 50 == 0) (void)!::write(fd, "x", 1);
            ::close(fd);
        }
    }
    // The projects are old, so their node_modules are measured too.
    const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    for (const char* project : {"Projects/web/node_modules", "Projects/web", "Projects/api/src", "Projects/api"})
        ::utimensat(AT_FDCWD, (home + '/' + project).c_str(), old, AT_SYMLINK_NOFOLLOW);
}

long long bareWalk(int folder, long long& entries)
{
    long long blocks = 0;
    DIR* stream = ::fdopendir(folder);
    if (!stream) return 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (entry->d_name[0] == '.' && (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0')))
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++entries;
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(::dirfd(stream), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) blocks += bareWalk(child, entries);
        } else if (S_ISREG(info.st_mode)) {
            blocks += info.st_blocks;
        }
    }
    ::closedir(stream);
    return blocks;
}

void BM_BareWalk(benchmark::State& state)
{
    for (auto _ : state) {
        long long entries = 0;
        const int root = ::open(gHome.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const long long blocks = bareWalk(root, entries);
        benchmark::DoNotOptimize(blocks);
        state.counters["entries"] = double(entries);
    }
}

void BM_StorageScanAllKinds(benchmark::State& state)
{
    LinuxFileTree files;
    UserFolders folders{QByteArray::fromStdString(gHome), QByteArray::fromStdString(gHome + "/.local/share"),
                        QByteArray::fromStdString(gHome + "/.cache"), QByteArray::fromStdString(gHome + "/Downloads"),
                        ::getuid()};
    StorageEnvironment environment;
    environment.places = StoragePlaces::linuxLayout(folders);
    environment.places.homebrewExecutables.clear();
    environment.places.dockerExecutables.clear();
    environment.files = &files;
    environment.clock = &Clock::system();
    environment.userId = folders.userId;
    environment.run = [](const QString&, const QStringList&, double) { return QString(); };
    for (auto _ : state) {
        qint64 bytes = 0;
        int categories = 0;
        for (StorageKind kind : allCases<StorageKind>()) {
            if (const auto category = StorageScan::scan(kind, environment)) {
                bytes += category->bytes;
                ++categories;
            }
        }
        benchmark::DoNotOptimize(bytes);
        state.counters["categories"] = categories;
    }
}

BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StorageScanAllKinds)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    gHome = root.path().toStdString() + "/home";
    generateHome(gHome);

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double baseline = reporter.times["BM_BareWalk/min_time:2.000"];
    const double scan = reporter.times["BM_StorageScanAllKinds/min_time:2.000"];
    if (baseline > 0 && scan > 0)
        std::printf("scan of all kinds %.1f ms, bare openat/fstatat walk %.1f ms, ratio %.2f (budget 1.50)\n", scan,
                    baseline, scan / baseline);
    return 0;
}

/*
 * Tests how StorageScan measures package-manager caches: the Homebrew cache chosen from what `brew
 * --cache` prints, pnpm and npm cache folders turned into items, Docker's reclaimable sizes read
 * as bytes, and the Docker category built only for a local engine. Each test builds a
 * StorageTestHome, fills it with files, sets fake tool outputs keyed by the exact command line,
 * and reads back the calls it records. It then checks the category's items, bytes, note and
 * clean-up action.
 */
#include "app/Core/Storage/StorageScan.h"
#include "tests/Core/Storage/StorageTestHome.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvalis {
namespace {

using test::StorageTestHome;

TEST(StoragePackages, BrewCacheIsTakenOnlyWhenItIsAUsableFolder)
{
    StorageTestHome tree;
    // With brew not installed there is no category, and the empty call list shows that no command
    // was even started.
    EXPECT_EQ(StorageScan::scan(StorageKind::homebrew, tree.environment()), std::nullopt);
    EXPECT_TRUE(tree.calls.isEmpty());

    tree.installTool("brew");
    tree.write(".cache/Homebrew/downloads/a.tar.gz", 20'000);
    // Two candidate folders of different sizes, so each case shows which one was measured.
    tree.write("brew-cache/b.tar.gz", 40'000);
    const QString query = tree.tool("brew") + QStringLiteral(" --cache");
    // Each case pairs what `brew --cache` prints with the folder expected to be measured. An empty
    // answer, the root, home, home's parent, a relative path or a missing folder all fall back to
    // ~/.cache/Homebrew. Only an existing absolute folder is taken, even with a trailing newline.
    const struct {
        QString printed;
        QByteArray measured;
    } cases[] = {
        {QString(), tree.path(".cache/Homebrew")},
        {QString::fromUtf8(tree.path("brew-cache")) + QLatin1Char('\n'), tree.path("brew-cache")},
        {QStringLiteral("/"), tree.path(".cache/Homebrew")},
        {QString::fromUtf8(tree.home), tree.path(".cache/Homebrew")},
        {QString::fromUtf8(StorageTestHome::parentOf(tree.home)), tree.path(".cache/Homebrew")},
        {QStringLiteral("relative/cache"), tree.path(".cache/Homebrew")},
        {QString::fromUtf8(tree.path("missing")), tree.path(".cache/Homebrew")},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.printed.toStdString());
        // Outputs are keyed by the exact command text, so each case overwrites the previous
        // answer.
        tree.outputs[query] = entry.printed;
        const auto category = StorageScan::homebrew(tree.environment());
        ASSERT_TRUE(category);
        ASSERT_EQ(category->items.size(), 1);
        EXPECT_EQ(category->items[0].urls[0].path, entry.measured);
        EXPECT_EQ(category->bytes, category->items[0].bytes);
        // The clean-up command is the same whichever folder was measured.
        EXPECT_EQ(category->action, StorageAction::command(tree.tool("brew"), {"cleanup", "--prune=all"}, 600));
    }
    // After the loop the last case, a missing folder, is still in effect, so the title shows the
    // fallback folder written with ~.
    EXPECT_EQ(StorageScan::homebrew(tree.environment())->items[0].title, QStringLiteral("~/.cache/Homebrew"));
}

TEST(StoragePackages, PackageCachesAreItemsPerFolderLargestFirst)
{
    StorageTestHome tree;
    // The pnpm metadata folder (64,000 bytes) is larger than the store (8,192), so it comes first
    // even though the store is written first.
    tree.write(".local/share/pnpm/store/v3/files/a", 8'192);
    tree.write(".cache/pnpm/metadata/b", 64'000);
    tree.write(".npm/_cacache/index-v5/c", 4'096);
    const StorageEnvironment environment = tree.environment();
    const auto pnpm = StorageScan::scan(StorageKind::pnpm, environment);
    ASSERT_TRUE(pnpm);
    ASSERT_EQ(pnpm->items.size(), 2);
    EXPECT_EQ(pnpm->items[0].title, QStringLiteral("~/.cache/pnpm"));
    EXPECT_EQ(pnpm->items[1].title, QStringLiteral("~/.local/share/pnpm/store"));
    EXPECT_EQ(StorageScan::scan(StorageKind::npm, environment)->items[0].title, QStringLiteral("~/.npm/_cacache"));
    // No Gradle files exist, so there is no category, and Docker has no cache folders in the path
    // table at all.
    EXPECT_EQ(StorageScan::scan(StorageKind::gradle, environment), std::nullopt);
    EXPECT_TRUE(StorageScan::cachePaths(StorageKind::docker, environment.places).isEmpty());
}

TEST(StoragePackages, DockerBytesReadsAsciiNumbersWithDecimalUnits)
{
    // Sizes use decimal units, so "1.2GB" is 1,200,000,000. A trailing "(40%)" and leading spaces
    // are ignored. A bare number counts as bytes and rounds up at a half: 3.5 gives 4 and 2.5
    // gives 3. Reading stops at a space, so "7 MB" is 7. Malformed, negative or non-ASCII input
    // gives 0, and anything too large saturates at the qint64 maximum.
    const std::pair<const char*, qint64> cases[] = {
        {"1.2GB", 1'200'000'000},
        {"2.1GB (40%)", 2'100'000'000},
        {"  512kB", 512'000},
        {"0B", 0},
        {"3.5", 4},
        {"2.5B", 3},
        {"7 MB", 7},
        {"1TB", 1'000'000'000'000},
        {"", 0},
        {"garbage", 0},
        {"1.2.3GB", 0},
        {"-5GB", 0},
        {"\u0663GB", 0}, // a non-ASCII digit
        {"99999999999TB", std::numeric_limits<qint64>::max()},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999", std::numeric_limits<qint64>::max()},
    };
    // Streaming the text names the input when a case fails.
    for (const auto& [text, bytes] : cases) EXPECT_EQ(StorageScan::dockerBytes(QString::fromUtf8(text)), bytes) << text;
}

// One row of the Docker table: the DOCKER_HOST value put into the environment, what `docker
// context inspect` prints, and the `system df` output.
struct DockerCase {
    const char* name;
    QString dockerHost;
    QString context;
    QString df;
    // Expected: bytes, whether one item, the note, and whether df and prune were pinned locally.
    qint64 bytes;
    bool item;
    std::optional<QString> note;
    bool local;
};

TEST(StoragePackages, DockerMeasuresOnlyALocalEngine)
{
    const QString line = QStringLiteral(R"({"Type":"%1","Reclaimable":"%2"})");
    // Reclaimable here is 2.1 GB of images, 300 MB of containers, 1.5 GB of volumes and 200 MB of
    // build cache. Only containers and build cache are counted (300 MB + 200 MB = 500,000,000
    // bytes). Images and volumes are kept and named in the note.
    const QString typical = line.arg("Images", "2.1GB (40%)") + "\n" + line.arg("Containers", "300MB (100%)") + "\n"
                            + line.arg("Local Volumes", "1.5GB") + "\n" + line.arg("Build Cache", "200MB") + "\n";
    const QString allZero = line.arg("Images", "0B (0%)") + "\n" + line.arg("Containers", "0B") + "\n";
    // Only the last line is a usable record. The array, the numeric Type and the non-JSON line are
    // skipped, and "1kB" gives 1,000 bytes.
    const QString garbage = QStringLiteral("[1]\n{\"Type\":1}\nnot json\n") + line.arg("Containers", "1kB");
    const QString notRunning = QStringLiteral("Docker is installed but not running, so there is nothing to measure.");
    const QString remote =
        QStringLiteral("Docker uses an engine on another computer, so nothing is measured or removed here.");
    // An empty df output means the engine is not running: it gets a note and no item, although df
    // did run. A rootless unix socket still counts as local. A tcp host or an ssh context endpoint
    // is remote, so df is never run.
    const DockerCase cases[] = {
        {"typical", {}, {}, typical, 500'000'000, true,
         QStringLiteral("Kept: 2.10 GB in unused images and 1.50 GB in volumes. Remove those from Docker itself if you are sure."), true},
        {"all zero", {}, {}, allZero, 0, false, std::nullopt, true},
        {"garbage lines", {}, {}, garbage, 1'000, true, std::nullopt, true},
        {"empty", {}, {}, QString(), 0, false, notRunning, true},
        {"rootless socket", QStringLiteral("unix:///run/user/1000/docker.sock"), {}, allZero, 0, false, std::nullopt, true},
        {"remote host", QStringLiteral("tcp://build-box:2376"), {}, typical, 0, false, remote, false},
        {"remote context", {}, QStringLiteral("ssh://me@build-box\n"), typical, 0, false, remote, false},
    };
    for (const DockerCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        StorageTestHome tree;
        tree.installTool("docker");
        StorageEnvironment environment = tree.environment();
        environment.dockerHost = entry.dockerHost;
        const QString docker = tree.tool("docker");
        // The context's endpoint is asked for first. When DOCKER_HOST is empty, df is expected on
        // the default unix socket, pinned with --host.
        tree.outputs[docker + " context inspect --format {{.Endpoints.docker.Host}}"] = entry.context;
        const QString host = entry.dockerHost.isEmpty() ? QStringLiteral("unix:///var/run/docker.sock") : entry.dockerHost;
        tree.outputs[docker + " --host " + host + " system df --format {{json .}}"] = entry.df;

        const auto category = StorageScan::docker(environment);
        ASSERT_TRUE(category);
        EXPECT_EQ(category->bytes, entry.bytes);
        EXPECT_EQ(category->items.size(), entry.item ? 1 : 0);
        EXPECT_EQ(category->note, entry.note);
        // Whether any recorded call passed "df" shows that a remote engine was never queried.
        const bool ranDf = std::any_of(tree.calls.begin(), tree.calls.end(),
                                       [](const auto& call) { return call.arguments.contains(QStringLiteral("df")); });
        EXPECT_EQ(ranDf, entry.local);
        // The prune action is pinned to the same host only when the engine is local and answered;
        // otherwise the category falls back to the plain trash action.
        if (entry.local && entry.note != notRunning)
            EXPECT_EQ(category->action,
                      StorageAction::command(docker, {"--host", host, "system", "prune", "-f"}, 300));
        else
            EXPECT_EQ(category->action, StorageAction::trash());
    }
}

} // namespace
} // namespace orvalis

// Thirty days of minutes with app rows, written by the store itself, then the queries the metric
// pages run on it and the cost of recording one minute at the 2-second cadence. Each is measured
// twice in the same run: reading the minutes only (the baseline) and with the hourly summaries,
// which a file written before them gets built once when it is opened (that time is reported too).
// BM_FileSize reports the file after thirty days at 30 and at 90 app rows a minute.
//
// Filling a month writes 43 200 minutes, each its own transaction: run with TMPDIR on a tmpfs
// (TMPDIR=/dev/shm) or the disk's flushes dominate the set-up.
#include "app/Core/History/HistoryStore.h"
#include "app/Core/History/SqliteDatabase.h"
#include "app/Core/Values/CpuCores.h"
#include "platform/fake/FakeClock.h"
#include "tests/Core/History/LegacyHistoryFile.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace orvalis;

namespace {

constexpr int64_t days30Minutes = 43'200;
constexpr int appsPerSample = 40;
constexpr double start = 1'700'000'000 - 1'700'000'000 % 60;
// Sample times within each minute: uneven, so the minute means are not whole numbers.
constexpr double sampleOffsets[] = {0, 21, 40};

struct PoolApp {
    QString key;
    QString name;
    std::optional<QString> path;
};

// Ninety apps as a Linux desktop has them: programs found through their desktop entries, keyed
// by their path, and bare processes keyed by name.
QList<PoolApp> appPool()
{
    static const char* const bundles[][2] = {
        {"/usr/lib/firefox-esr/firefox-esr", "Firefox ESR"},
        {"/usr/lib/thunderbird/thunderbird", "Thunderbird"},
        {"/home/user/.local/share/JetBrains/Toolbox/apps/intellij-idea-ultimate/jbr/bin/java", "IntelliJ IDEA"},
        {"/home/user/.local/share/JetBrains/Toolbox/apps/clion/bin/clion", "CLion"},
        {"/usr/share/code/code", "Visual Studio Code"},
        {"/usr/lib/libreoffice/program/soffice.bin", "LibreOffice Writer"},
        {"/usr/bin/gnome-terminal-server", "Terminal"},
        {"/usr/bin/nautilus", "Files"},
        {"/usr/lib/chromium/chromium", "Chromium"},
        {"/opt/slack/slack", "Slack"},
        {"/usr/bin/evince", "Document Viewer"},
        {"/usr/bin/gimp-2.10", "GNU Image Manipulation Program"},
        {"/usr/bin/inkscape", "Inkscape"},
        {"/usr/lib/signal-desktop/signal-desktop", "Signal"},
        {"/usr/bin/vlc", "VLC media player"},
        {"/usr/bin/rhythmbox", "Rhythmbox"},
        {"/home/user/.local/share/Steam/ubuntu12_32/steam", "Steam"},
        {"/usr/bin/gnome-control-center", "Settings"},
        {"/usr/lib/x86_64-linux-gnu/libexec/kf5/kioslave5", "KIO Worker"},
        {"/usr/bin/gedit", "Text Editor"},
        {"/opt/zoom/zoom", "Zoom Workplace"},
        {"/usr/bin/obs", "OBS Studio"},
        {"/usr/lib/virtualbox/VirtualBoxVM", "VirtualBox"},
        {"/home/user/Applications/Obsidian-1.5.12.AppImage", "Obsidian"},
        {"/usr/bin/keepassxc", "KeePassXC"},
        {"/usr/bin/transmission-gtk", "Transmission"},
        {"/usr/bin/eog", "Image Viewer"},
        {"/usr/bin/gnome-system-monitor", "System Monitor"},
        {"/snap/spotify/current/usr/share/spotify/spotify", "Spotify"},
        {"/var/lib/flatpak/app/org.telegram.desktop/current/active/files/bin/Telegram", "Telegram Desktop"},
        {"/usr/bin/blender", "Blender"},
        {"/usr/bin/kdenlive", "Kdenlive"},
        {"/usr/bin/audacity", "Audacity"},
        {"/usr/bin/darktable", "darktable"},
        {"/usr/lib/x86_64-linux-gnu/krita/krita", "Krita"},
        {"/usr/bin/kate", "Kate"},
        {"/usr/bin/konsole", "Konsole"},
        {"/usr/bin/dolphin", "Dolphin"},
        {"/usr/bin/okular", "Okular"},
        {"/usr/bin/gwenview", "Gwenview"},
        {"/opt/google/chrome/chrome", "Google Chrome"},
        {"/opt/brave.com/brave/brave", "Brave Web Browser"},
        {"/usr/lib/discord/Discord", "Discord"},
        {"/opt/sublime_text/sublime_text", "Sublime Text"},
        {"/home/user/.local/share/JetBrains/Toolbox/apps/pycharm-professional/bin/pycharm", "PyCharm"},
    };
    static const char* const processes[] = {
        "cc1plus", "ld.lld", "ninja", "cmake", "python3", "node", "rustc", "cargo", "clangd", "git",
        "rsync", "ssh", "make", "java", "go", "gopls", "dockerd", "containerd", "pipewire", "wireplumber",
        "Xwayland", "tracker-miner-fs-3", "baloo_file", "gvfsd-trash", "ibus-daemon", "syncthing",
        "flatpak-system-helper", "packagekitd", "fwupd", "bash", "zsh", "tmux", "vim", "emacs", "htop",
        "postgres", "mysqld", "redis-server", "nginx", "php-fpm", "qemu-system-x86_64", "gcc", "ffmpeg",
        "tar", "xz"};
    QList<PoolApp> pool;
    for (const auto& [path, name] : bundles) pool.append({path, name, QString(path)});
    for (const char* name : processes) pool.append({QStringLiteral("proc:") + name, name, std::nullopt});
    return pool;
}

// `rows` apps of the pool in one sample: 30 rotate through the first sixty over the month, 90 are
// the whole pool. Each app is
// largest in one of the six ranked columns, so the minute keeps exactly `rows` app rows.
QList<AppUsage> sampleApps(const QList<PoolApp>& pool, int64_t minute, int sample, int rows)
{
    QList<AppUsage> apps;
    for (int j = 0; j < rows; ++j) {
        const int size = rows < 60 ? 60 : int(pool.size());
        const PoolApp& app = pool[int((minute / 7 + j) % size)];
        const int dominant = j % 6;
        const double wobble = 1 + 0.37 * sample + 0.013 * double((minute * 31 + j * 17) % 97);
        const auto part = [&](int column, double large, double small) { return (column == dominant ? large : small) * wobble; };
        ProcessUsage process;
        process.pid = 1000 + j;
        process.cpu = part(0, 180, 3) + j * 0.07;                   // percent of one core
        process.memory = quint64(part(1, 3e9, 2e8) + j * 4'194'304); // bytes
        process.diskRead = part(2, 4e6, 2e3);
        process.diskWrite = part(5, 9e6, 1e3);
        process.netIn = part(3, 6e6, 3e2);
        process.power = part(4, 6, 0.2);
        apps.append(AppUsage{app.key, app.name, app.path, std::nullopt, {process}});
    }
    return apps;
}

// Thirty days as the store writes them, `rows` app rows a minute, with the store's own writer.
void fillMonth(const QString& path, int rows)
{
    FakeClock clock{Date::fromSecondsSince1970(start + double(days30Minutes) * 60)};
    HistoryStore store(clock, path, false);
    const QList<PoolApp> pool = appPool();
    for (int64_t m = 1; m <= days30Minutes + 1; ++m) {
        for (int s = 0; s < 3; ++s) {
            SystemSnapshot sample = SystemSnapshot::empty(Date::fromSecondsSince1970(start + double(m) * 60 + sampleOffsets[s]));
            sample.cpu.total = double((m * 7 + s) % 400) / 3;
            sample.memory.app = quint64(8e9) + quint64(m % 1000) * 1'000'000;
            sample.disk.readRate = 2e6 + s;
            sample.disk.writeRate = 1e6 + s * 3;
            sample.network.inRate = 3e5 / (s + 1);
            sample.battery.systemPower = 9.5 + s * 0.3;
            sample.battery.powerMeasured = true;
            sample.apps = sampleApps(pool, m, s, rows);
            store.record(sample, int(70 + m % 30));
        }
    }
    store.recent(Metric::cpu, 1); // waits until every minute is written
}

double fileMegabytes(const QString& path)
{
    {
        SqliteDatabase db;
        db.open(path, 5000);
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    return double(QFileInfo(path).size() + QFileInfo(path + "-wal").size()) / (1024.0 * 1024.0);
}

// Pages of each table and index, with the share of their bytes left unused, where SQLite was
// built with its dbstat table.
void reportTables(benchmark::State& state, const QString& path)
{
    SqliteDatabase db;
    db.open(path, 5000);
    auto query = db.query("SELECT name, SUM(pgsize), SUM(unused) FROM dbstat GROUP BY name ORDER BY 2 DESC LIMIT 4");
    while (query.next()) {
        const std::string name = query.text(0).toStdString();
        state.counters[name + "_MiB"] = double(query.integer(1)) / (1024.0 * 1024.0);
        state.counters[name + "_unused_%"] = 100.0 * double(query.integer(2)) / double(std::max<int64_t>(query.integer(1), 1));
    }
}

struct Fixture {
    QTemporaryDir dir;
    FakeClock clock{Date::fromSecondsSince1970(start + double(days30Minutes) * 60)};
    std::unique_ptr<HistoryStore> store;
    double megabytes = 0;
    double buildSeconds = 0;

    // A month without summaries, written once and copied for the second fixture.
    static const QString& monthFile()
    {
        static QTemporaryDir folder;
        static const QString path = [] {
            const QString file = folder.filePath("month.sqlite");
            fillMonth(file, 30);
            fileMegabytes(file);
            return file;
        }();
        return path;
    }

    explicit Fixture(bool summaries)
    {
        setCpuCoresForTesting(8);
        const QString path = dir.filePath("history.sqlite");
        QFile::copy(monthFile(), path);
        QElapsedTimer timer;
        timer.start();
        store = std::make_unique<HistoryStore>(clock, path, summaries);
        while (summaries && !store->summariesBuilt()) {
        }
        buildSeconds = double(timer.nsecsElapsed()) / 1e9;
        megabytes = fileMegabytes(path);
    }
};

// Argument 0: the minutes only; 1: with the hourly summaries.
Fixture& fixture(const benchmark::State& state)
{
    static Fixture minutesOnly(false);
    static Fixture summarised(true);
    return state.range(0) ? summarised : minutesOnly;
}

// The file after thirty days at the argument's app rows a minute, with its hourly summaries.
void BM_FileSize30Days(benchmark::State& state)
{
    setCpuCoresForTesting(8);
    double megabytes = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        {
            // Summaries in place from the start, as in a file the app has kept for a month.
            FakeClock clock{Date::fromSecondsSince1970(start)};
            HistoryStore(clock, path).summariesBuilt();
        }
        fillMonth(path, int(state.range(0)));
        megabytes = fileMegabytes(path);
        reportTables(state, path);
    }
    state.counters["database_MiB"] = megabytes;
}
BENCHMARK(BM_FileSize30Days)->Arg(30)->Arg(90)->Iterations(1)->Unit(benchmark::kSecond);

// A month at 30 app rows a minute in the layout of earlier versions (key, name and path in every
// app row), then opened: how long the first query waits, the time until the app rows are moved
// (the store answers throughout), and until the summaries are built again.
void BM_UpgradeOldFile30Days(benchmark::State& state)
{
    setCpuCoresForTesting(8);
    const QList<PoolApp> pool = appPool();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        {
            SqliteDatabase db;
            db.open(path, 5000);
            test::createLegacyTables(db, test::LegacyLayout::hourlySummaries);
            db.exec("BEGIN");
            for (int64_t m = 1; m <= days30Minutes; ++m) {
                const int64_t ts = int64_t(start) + m * 60;
                db.query("INSERT INTO system(ts, cpu, memory, score) VALUES(?, ?, ?, 90)").bind(1, ts).bind(2, double(m % 100) / 3).bind(3, 8e9).run();
                for (const AppUsage& app : sampleApps(pool, m, 1, 30)) {
                    // Minute means of irregular samples are fractions.
                    const auto value = [&](Metric metric) { return app.value(metric) * 1.0173; };
                    test::insertLegacyApp(db, ts, app.id, app.name, app.bundlePath.value_or(QString()),
                                          {value(Metric::cpu), value(Metric::memory), value(Metric::disk), value(Metric::network),
                                           0, value(Metric::energy), app.processes[0].diskWrite * 1.0173});
                }
            }
            db.exec("COMMIT");
        }
        const double before = fileMegabytes(path);
        FakeClock clock{Date::fromSecondsSince1970(start + double(days30Minutes) * 60)};
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        HistoryStore store(clock, path);
        // How long a query (or a minute's write) waits behind the opening and the first step.
        store.recent(Metric::cpu, 1);
        state.counters["first_query_ms"] = double(timer.nsecsElapsed()) / 1e6;
        while (store.upgradePending()) {
        }
        const double moved = double(timer.nsecsElapsed()) / 1e9;
        while (!store.summariesBuilt()) {
        }
        state.counters["moved_s"] = moved;
        state.counters["summarised_s"] = double(timer.nsecsElapsed()) / 1e9;
        state.counters["old_MiB"] = before;
        state.counters["upgraded_MiB"] = fileMegabytes(path);
    }
}
BENCHMARK(BM_UpgradeOldFile30Days)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Series30Days(benchmark::State& state)
{
    auto& f = fixture(state);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->series(Metric::cpu, HistoryRange::d30));
    state.counters["points"] = double(f.store->series(Metric::cpu, HistoryRange::d30).size());
    state.counters["database_MiB"] = f.megabytes;
    state.counters["summaries_built_s"] = f.buildSeconds;
}
BENCHMARK(BM_Series30Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Series7Days(benchmark::State& state)
{
    auto& f = fixture(state);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->series(Metric::memory, HistoryRange::d7));
}
BENCHMARK(BM_Series7Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TopApps30Days(benchmark::State& state)
{
    auto& f = fixture(state);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->topApps(Metric::memory, HistoryRange::d30, 10));
}
BENCHMARK(BM_TopApps30Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TopApps24Hours(benchmark::State& state)
{
    auto& f = fixture(state);
    for (auto _ : state) benchmark::DoNotOptimize(f.store->topApps(Metric::cpu, HistoryRange::h24, 10));
}
BENCHMARK(BM_TopApps24Hours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Thirty samples of 40 apps each, then the first sample of the next minute writes the minute.
void BM_RecordOneMinute(benchmark::State& state)
{
    auto& f = fixture(state);
    SystemSnapshot sample = SystemSnapshot::empty(f.clock.now());
    for (int i = 0; i < appsPerSample; ++i) {
        ProcessUsage process;
        process.cpu = i;
        process.memory = quint64(i + 1) << 24;
        process.diskWrite = i * 100.0;
        process.netIn = i * 10.0;
        process.power = i * 0.1;
        sample.apps.append(AppUsage{QStringLiteral("proc:app%1").arg(i), QStringLiteral("app%1").arg(i),
                                    std::nullopt, std::nullopt, {process}});
    }
    double next = f.clock.now().secondsSince1970;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {
            sample.date = Date::fromSecondsSince1970(next);
            sample.cpu.total = i;
            f.store->record(sample, 90);
            next += 2;
        }
        f.store->recent(Metric::cpu, 1); // waits until the queue has written the minute
    }
}
BENCHMARK(BM_RecordOneMinute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

/*
 * Tests StartupScanner's Linux support on a LinuxStartupTree: XDG autostart entries and systemd
 * unit files are written into a temporary root, and the real Linux sources read them. Whether an
 * item is loaded comes only from the scripted systemctl list-units output the tree returns. The
 * tests also check unit-name escaping, which files are skipped before reading, and that removing
 * an item stops its unit and hands its file to the Trash. expectItems compares each item by label,
 * so the order of the scan's results does not matter to it.
 */
#include "app/Core/Startup/StartupScanner.h"
#include "platform/linux/startup/StartupEntryFormats.h"
#include "tests/platform/linux/startup/LinuxStartupTree.h"

#include <QElapsedTimer>

#include <sys/stat.h>

namespace orvalis {
namespace {

using test::findItem;
using test::LinuxStartupTree;

// A program of nullopt means the scanner found no executable in the entry.
struct Expected {
    const char* label;
    std::optional<QString> program;
    bool runsAtLoad;
    bool keepAlive;
    bool isLoaded;
};

// Checks the count first so extra items fail the test; then it looks each expectation up by label.
// A missing label ends only this helper, through ASSERT.
void expectItems(const QList<StartupItem>& items, const QList<Expected>& expected)
{
    EXPECT_EQ(items.size(), expected.size());
    for (const Expected& e : expected) {
        const StartupItem* item = findItem(items, QString::fromUtf8(e.label));
        ASSERT_NE(item, nullptr) << e.label;
        EXPECT_EQ(item->program, e.program) << e.label;
        EXPECT_EQ(item->runsAtLoad, e.runsAtLoad) << e.label;
        EXPECT_EQ(item->keepAlive, e.keepAlive) << e.label;
        EXPECT_EQ(item->isLoaded, e.isLoaded) << e.label;
    }
}

// Labels are file names without ".desktop". Only the [Desktop Entry] group's Exec counts, and only
// its first word: quotes are removed, "\s" becomes a space, and "env" together with its VAR=value
// words is skipped. TryExec wins over Exec. Hidden=true and X-GNOME-Autostart-enabled=false give
// runsAtLoad false. An entry without any Exec is still listed. A file without the group header,
// and a file not ending in .desktop, are not listed, which is why nine items are expected.
TEST(LinuxStartup, AutostartEntries)
{
    LinuxStartupTree tree;
    const QString folder = QStringLiteral("home/.config/autostart/");
    tree.write(folder + QStringLiteral("plain.desktop"),
               "[Desktop Entry]\nType=Application\nName=Plain\nExec=/usr/bin/plain --tray %U\n");
    tree.write(folder + QStringLiteral("quoted.desktop"),
               "# comment\n[Desktop Entry]\nExec=\"/opt/My App/bin/app\" --minimized\n"
               "[Desktop Action New]\nExec=/other\n");
    tree.write(folder + QStringLiteral("escaped.desktop"), "[Desktop Entry]\nExec=\"/opt/with\\sspace\" -x\n");
    tree.write(folder + QStringLiteral("tryexec.desktop"), "[Desktop Entry]\nTryExec=/opt/real\nExec=env A=1 real\n");
    tree.write(folder + QStringLiteral("env.desktop"), "[Desktop Entry]\nExec=env GDK_BACKEND=x11 /opt/gone/tray %U\n");
    tree.write(folder + QStringLiteral("hidden.desktop"), "[Desktop Entry]\nHidden=true\nExec=/usr/bin/hidden\n");
    tree.write(folder + QStringLiteral("gnome-off.desktop"),
               "[Desktop Entry]\nExec=/usr/bin/off\nX-GNOME-Autostart-enabled=false\n");
    tree.write(folder + QStringLiteral("no-exec.desktop"), "[Desktop Entry]\nName=Nothing\n");
    tree.write(folder + QStringLiteral("not-an-entry.desktop"), "Exec=/usr/bin/x\n");
    tree.write(folder + QStringLiteral("notes.txt"), "[Desktop Entry]\nExec=/usr/bin/x\n");
    tree.write(QStringLiteral("etc/xdg/autostart/org.example.Tray-app.desktop"), "[Desktop Entry]\nExec=tray-app\n");
    // systemd runs autostart entries as generated units with escaped names.
    tree.outputs.insert(QStringLiteral("/usr/bin/systemctl --user list-units --type=service --all --plain --no-legend"),
                        QStringLiteral("app-plain@autostart.service loaded active running Plain\n"
                                       "app-org.example.Tray\\x2dapp@autostart.service loaded inactive dead Tray\n"));

    // "plain" and "org.example.Tray-app" match the escaped unit names in the listing and count as
    // loaded. The second does so even though it is inactive and dead, so the active state plays no
    // part in isLoaded.
    const QList<StartupItem> items = StartupScanner::scan(tree.linuxEnvironment());
    expectItems(items, {
        {"plain", QStringLiteral("/usr/bin/plain"), true, false, true},
        {"quoted", QStringLiteral("/opt/My App/bin/app"), true, false, false},
        {"escaped", QStringLiteral("/opt/with space"), true, false, false},
        {"tryexec", QStringLiteral("/opt/real"), true, false, false},
        {"env", QStringLiteral("/opt/gone/tray"), true, false, false},
        {"hidden", QStringLiteral("/usr/bin/hidden"), false, false, false},
        {"gnome-off", QStringLiteral("/usr/bin/off"), false, false, false},
        {"no-exec", std::nullopt, true, false, false},
        {"org.example.Tray-app", QStringLiteral("tray-app"), true, false, true},
    });
    // Entries under etc/xdg/autostart belong to all users.
    EXPECT_EQ(findItem(items, QStringLiteral("org.example.Tray-app"))->scope, StartupItem::Scope::allUsers);
}

TEST(LinuxStartup, SystemdUnits)
{
    LinuxStartupTree tree;
    const QString user = QStringLiteral("home/.config/systemd/user/");
    tree.write(user + QStringLiteral("ignore-failure.service"),
               "[Unit]\nDescription=x\n[Service]\nExecStart=-/opt/sync/bin/syncd --foreground\nRestart=always\n");
    tree.write(user + QStringLiteral("prefixed.service"), "[Service]\nExecStart=@+!/usr/bin/prefixed prefixed-argv0\n");
    tree.write(user + QStringLiteral("relative.service"), "[Service]\nExecStart=node server.js\nRestart=no\n");
    tree.write(user + QStringLiteral("quoted.service"),
               "[Service]\nExecStart='/opt/odd dir/run' \\\n  --flag\nRestart=on-failure\n");
    tree.write(user + QStringLiteral("reset.service"),
               "[Service]\nExecStart=/opt/old\nExecStart=\nExecStart=/opt/new\nRestart=always\nRestart=\n");
    tree.write(user + QStringLiteral("no-service.service"), "[Unit]\nDescription=only a unit section\n");
    tree.write(user + QStringLiteral("worker@.service"), "[Service]\nExecStart=/opt/worker %i\n");
    tree.link(tree.path(user + QStringLiteral("ignore-failure.service")),
              user + QStringLiteral("default.target.wants/ignore-failure.service"));
    tree.link(tree.path(user + QStringLiteral("worker@.service")), user + QStringLiteral("default.target.wants/worker@1.service"));
    tree.write(QStringLiteral("etc/systemd/user/shared.service"), "[Service]\nExecStart=/usr/bin/shared\n");
    tree.write(QStringLiteral("etc/systemd/system/daemon.service"), "[Service]\nExecStart=/usr/sbin/daemond\n");
    tree.link(QStringLiteral("/lib/systemd/system/daemon.service"),
              QStringLiteral("etc/systemd/system/multi-user.target.wants/daemon.service"));
    // A masked unit is a link to /dev/null.
    tree.link(QStringLiteral("/dev/null"), QStringLiteral("etc/systemd/system/masked.service"));
    const QString listUnits = QStringLiteral(" list-units --type=service --all --plain --no-legend");
    tree.outputs.insert(QStringLiteral("/usr/bin/systemctl --user") + listUnits,
                        QStringLiteral("ignore-failure.service loaded active running Sync\n"
                                       "\u25CF shared.service not-found inactive dead shared.service\n"));
    tree.outputs.insert(QStringLiteral("/usr/bin/systemctl") + listUnits,
                        QStringLiteral("daemon.service loaded active running Daemon\n"));

    // shared.service counts as loaded although systemctl prints it after a bullet and marks it
    // not-found.
    const QList<StartupItem> items = StartupScanner::scan(tree.linuxEnvironment());
    expectItems(items, {
        {"ignore-failure.service", QStringLiteral("/opt/sync/bin/syncd"), true, true, true},
        {"prefixed.service", QStringLiteral("/usr/bin/prefixed"), false, false, false},
        {"relative.service", QStringLiteral("node"), false, false, false},
        {"quoted.service", QStringLiteral("/opt/odd dir/run"), false, true, false},
        {"reset.service", QStringLiteral("/opt/new"), false, false, false},
        {"worker@.service", QStringLiteral("/opt/worker"), true, false, false},
        {"shared.service", QStringLiteral("/usr/bin/shared"), false, false, true},
        {"daemon.service", QStringLiteral("/usr/sbin/daemond"), true, false, true},
    });
    // Units under etc/systemd/user belong to all users; units under etc/systemd/system belong to
    // the system.
    EXPECT_EQ(findItem(items, QStringLiteral("shared.service"))->scope, StartupItem::Scope::allUsers);
    EXPECT_EQ(findItem(items, QStringLiteral("daemon.service"))->scope, StartupItem::Scope::system);
    // One query per service manager, made before any file is read.
    ASSERT_EQ(tree.calls.size(), 2);
    // The user manager is asked first, then the system manager, which has no "--user" argument.
    EXPECT_EQ(tree.calls.at(0).arguments.first(), QStringLiteral("--user"));
    EXPECT_EQ(tree.calls.at(1).arguments.first(), QStringLiteral("list-units"));
}

// No output is scripted, so the runner answers with an empty string and no unit can be loaded.
TEST(LinuxStartup, WithoutSystemdNothingIsLoaded)
{
    LinuxStartupTree tree;
    tree.write(QStringLiteral("home/.config/systemd/user/a.service"), "[Service]\nExecStart=/bin/true\n");
    const QList<StartupItem> items = StartupScanner::scan(tree.linuxEnvironment());
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items.first().isLoaded);
}

// Characters that systemd escapes become "\x" plus two hex digits: "-" gives \x2d, a leading "."
// gives \x2e, and a space gives \x20. Non-ASCII characters are escaped one UTF-8 byte at a time,
// so é becomes \xc3\xa9. A "." inside the name stays as it is.
TEST(LinuxStartup, AutostartUnitNamesAreEscapedAsSystemdDoes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"org.gnome.Evolution-alarm-notify", "app-org.gnome.Evolution\\x2dalarm\\x2dnotify@autostart.service"},
        {".hidden", "app-\\x2ehidden@autostart.service"},
        {"a b", "app-a\\x20b@autostart.service"},
        {"caf\u00e9", "app-caf\\xc3\\xa9@autostart.service"},
    };
    for (const auto& [id, unit] : cases)
        EXPECT_EQ(StartupEntryFormats::autostartUnitName(QString::fromUtf8(id)), QString::fromUtf8(unit)) << id;
}

// Reads the real startup folders under "/" with an empty home. Commands still go to the scripted
// runner, so both list-units queries are recorded but return nothing. Every item must lie inside
// one of the reported folders and carry that folder's scope, have a label, and not be loaded.
TEST(LinuxStartup, ScansThisMachinesFoldersWithoutAskingItsServiceManager)
{
    LinuxStartupTree tree;
    LinuxStartupSources machine(QString(), QStringLiteral("/"), tree.runner);
    StartupEnvironment environment = tree.environment(machine.folders());
    environment.sources = &machine;
    environment.searchPath = StartupLeftover::searchPath();
    for (const StartupItem& item : StartupScanner::scan(environment)) {
        const bool inAFolder = std::any_of(environment.folders.cbegin(), environment.folders.cend(),
                                           [&](const StartupFolder& folder) {
                                               return item.filePath.startsWith(folder.path + QLatin1Char('/')) &&
                                                      item.scope == folder.scope;
                                           });
        EXPECT_TRUE(inAFolder) << qPrintable(item.filePath);
        EXPECT_FALSE(item.label.isEmpty()) << qPrintable(item.filePath);
        EXPECT_FALSE(item.isLoaded);
    }
    EXPECT_EQ(tree.calls.size(), 2);
}

// The huge entry is its header plus maximumFileBytes filler bytes, so it is over the limit by the
// header's length and is not read. A FIFO, a link to it and a folder named .desktop are skipped
// too. A link to a regular file is read. The 5-second bound catches a scan stuck opening the FIFO.
TEST(LinuxStartup, OnlySmallRegularFilesAreRead)
{
    LinuxStartupTree tree;
    const QString folder = QStringLiteral("home/.config/autostart/");
    tree.write(folder + QStringLiteral("ok.desktop"), "[Desktop Entry]\n");
    QByteArray huge = "[Desktop Entry]\nExec=/usr/bin/huge\n";
    huge.append(QByteArray(StartupSources::maximumFileBytes, '#'));
    tree.write(folder + QStringLiteral("huge.desktop"), huge);
    // Nothing ever writes to this FIFO: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo(qPrintable(tree.path(folder + QStringLiteral("fifo.desktop"))), 0600), 0);
    QDir().mkpath(tree.path(folder + QStringLiteral("folder.desktop")));
    tree.link(tree.path(folder + QStringLiteral("fifo.desktop")), folder + QStringLiteral("link-to-fifo.desktop"));
    tree.link(tree.path(folder + QStringLiteral("ok.desktop")), folder + QStringLiteral("link-to-ok.desktop"));

    QElapsedTimer timer;
    timer.start();
    const QList<StartupItem> items = StartupScanner::scan(tree.linuxEnvironment());
    EXPECT_LT(timer.elapsed(), 5000);
    QStringList labels;
    for (const StartupItem& item : items) labels.append(item.label);
    labels.sort();
    EXPECT_EQ(labels, (QStringList{"link-to-ok", "ok"}));
}

TEST(LinuxStartupRemove, StopsUnitsAndTrashesUserLeftovers)
{
    LinuxStartupTree tree;
    tree.write(QStringLiteral("home/.config/systemd/user/") + QStringLiteral("gone.service"), "[Service]\nExecStart=/opt/uninstalled/bin/agent\n");
    tree.write(QStringLiteral("home/.config/autostart/") + QStringLiteral("gone.desktop"), "[Desktop Entry]\nExec=/opt/uninstalled/bin/tray\n");

    const QList<StartupItem> items = StartupScanner::scan(tree.linuxEnvironment());
    ASSERT_EQ(items.size(), 2);
    const StartupItem unit = *findItem(items, QStringLiteral("gone.service"));
    const StartupItem entry = *findItem(items, QStringLiteral("gone"));
    // Clears the two list-units queries made by the scan, so only calls made by the removals
    // remain.
    tree.calls.clear();
    StartupScanner::remove(unit, tree.linuxEnvironment());
    StartupScanner::remove(entry, tree.linuxEnvironment());

    ASSERT_EQ(tree.calls.size(), 1); // an autostart entry has no job to stop
    EXPECT_EQ(tree.calls.first().program, QStringLiteral("/usr/bin/systemctl"));
    // "--" keeps the unit name from being read as an option.
    EXPECT_EQ(tree.calls.first().arguments,
              (QStringList{"--user", "disable", "--now", "--", "gone.service"}));
    // Files reach the Trash in the order of the remove calls: unit first, then entry.
    EXPECT_EQ(tree.trashed, (QStringList{unit.filePath, entry.filePath}));
}

} // namespace
} // namespace orvalis

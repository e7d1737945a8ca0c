/*
 * Tests StartupScanner over a temporary StartupTestTree. It covers turning launch job property
 * lists into items, reading loaded labels from `launchctl list` output, taking scope from the
 * folder, building items from other formats through the tree's sources, and the final sort order.
 * Jobs are written as XML through plist() or in binary through libplist, so both formats go
 * through the same scan. The tree records each program it is asked to run and answers from its
 * outputs map, so tests can check how launchctl is called.
 */
#include "app/Core/Startup/StartupScanner.h"
#include "tests/Core/Startup/StartupTestTree.h"

#include <plist/plist.h>

#include <QSet>

namespace orvalis {
namespace {

using test::findItem;
using test::StartupTestTree;

QByteArray plist(const char* body)
{
    // Wraps a single plist value in the XML declaration, doctype and root element.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)") + body + "</plist>\n";
}

// The same job written in the binary form.
QByteArray binaryPlist()
{
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "Label", plist_new_string("com.example.binary"));
    plist_t arguments = plist_new_array();
    plist_array_append_item(arguments, plist_new_string("/opt/binary/tool"));
    plist_array_append_item(arguments, plist_new_string("--daemon"));
    plist_dict_set_item(dict, "ProgramArguments", arguments);
    plist_dict_set_item(dict, "RunAtLoad", plist_new_bool(1));
    char* bytes = nullptr;
    uint32_t length = 0;
    // plist_to_bin allocates the buffer. It is copied into the QByteArray before being freed with
    // plist_to_bin_free, and the dict is freed last.
    plist_to_bin(dict, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    plist_free(dict);
    return result;
}

TEST(LaunchJobs, ItemsFollowTheJobKeys)
{
    StartupTestTree tree;
    const QString agents = QStringLiteral("home/Library/LaunchAgents/");
    struct Case {
        const char* file;
        QByteArray content;
        const char* label; // nullptr: the file gives no item
        std::optional<QString> program;
        bool keepAlive;
        bool runsAtLoad;
    };
    // When Label is missing or not a string, the label is the file name minus one ".plist"
    // ("a.plist.plist" gives "a"). Program wins over ProgramArguments, whose first entry counts
    // only when every entry is a string. A KeepAlive dict counts as true, and only a boolean
    // RunAtLoad counts. A non-dict root, garbage, truncated or empty data, and an upper-case
    // suffix give no item.
    const QList<Case> cases{
        {"com.example.agent.plist", plist("<dict><key>Program</key><string>/opt/a</string></dict>"),
         "com.example.agent", QStringLiteral("/opt/a"), false, false},
        {"a.plist.plist", plist("<dict/>"), "a", std::nullopt, false, false},
        {"empty-args.plist", plist("<dict><key>Label</key><string>empty</string><key>ProgramArguments</key><array/></dict>"),
         "empty", std::nullopt, false, false},
        {"mixed-args.plist",
         plist("<dict><key>Label</key><string>mixed</string><key>ProgramArguments</key>"
               "<array><string>/opt/m</string><integer>3</integer></array></dict>"),
         "mixed", std::nullopt, false, false},
        {"both.plist",
         plist("<dict><key>Label</key><string>both</string><key>Program</key><string>/opt/p</string>"
               "<key>ProgramArguments</key><array><string>/opt/q</string></array>"
               "<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>"
               "<key>RunAtLoad</key><true/></dict>"),
         "both", QStringLiteral("/opt/p"), true, true},
        {"off.plist",
         plist("<dict><key>Label</key><string>off</string><key>KeepAlive</key><false/>"
               "<key>RunAtLoad</key><string>yes</string></dict>"),
         "off", std::nullopt, false, false},
        {"label-number.plist", plist("<dict><key>Label</key><integer>7</integer></dict>"), "label-number",
         std::nullopt, false, false},
        {"binary.plist", binaryPlist(), "com.example.binary", QStringLiteral("/opt/binary/tool"), false, true},
        {"array.plist", plist("<array><string>x</string></array>"), nullptr, std::nullopt, false, false},
        {"garbage.plist", QByteArray("\x00\xff\xfe bplist00 <dict>", 19), nullptr, std::nullopt, false, false},
        {"truncated.plist", binaryPlist().left(20), nullptr, std::nullopt, false, false},
        {"empty.plist", QByteArray(), nullptr, std::nullopt, false, false},
        {"UPPER.PLIST", plist("<dict><key>Label</key><string>upper</string></dict>"), nullptr, std::nullopt, false, false},
    };
    // All files go into one folder and are scanned in a single pass.
    for (const Case& c : cases) tree.write(agents + QLatin1String(c.file), c.content);

    const QList<StartupItem> items = StartupScanner::scan(tree.launchEnvironment());
    qsizetype expected = 0;
    for (const Case& c : cases) {
        if (!c.label) continue;
        ++expected;
        const StartupItem* item = findItem(items, QLatin1String(c.label));
        ASSERT_NE(item, nullptr) << c.file;
        EXPECT_EQ(item->plistPath, tree.path(agents + QLatin1String(c.file))) << c.file;
        EXPECT_EQ(item->program, c.program) << c.file;
        EXPECT_EQ(item->keepAlive, c.keepAlive) << c.file;
        EXPECT_EQ(item->runsAtLoad, c.runsAtLoad) << c.file;
        EXPECT_EQ(item->scope, StartupItem::Scope::user) << c.file;
    }
    // The total equals the labelled cases, so the unreadable files add nothing.
    EXPECT_EQ(items.size(), expected);
    EXPECT_EQ(findItem(items, QStringLiteral("upper")), nullptr);
}

TEST(LaunchJobs, LoadedLabelsComeFromTheListOutput)
{
    struct Case {
        const char* output;
        QSet<QString> labels;
    };
    // Rows whose label field is empty are skipped. A tab after the label does not become part of
    // it, and blank lines are ignored.
    const Case cases[] = {
        {"", {}},
        {"PID\tStatus\tLabel\n", {}},
        {"PID\tStatus\tLabel\n-\t0\tcom.example.a\n312\t0\tcom.example.b\n\n", {"com.example.a", "com.example.b"}},
        {"PID\tStatus\tLabel\n\t\t\n-\t0\tcom.example.tabbed\t\n", {"com.example.tabbed"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartupScanner::loadedLabels(QString::fromUtf8(c.output)), c.labels) << c.output;
}

TEST(LaunchJobs, ScanAsksLaunchctlOnceAndTakesScopeFromTheFolder)
{
    StartupTestTree tree;
    const QByteArray job = plist("<dict><key>Program</key><string>/bin/sh</string></dict>");
    tree.write(QStringLiteral("home/Library/LaunchAgents/com.example.mine.plist"), job);
    tree.write(QStringLiteral("Library/LaunchAgents/com.example.shared.plist"), job);
    tree.write(QStringLiteral("Library/LaunchDaemons/com.example.daemon.plist"), job);
    // Outputs are keyed by the full command line.
    tree.outputs.insert(QStringLiteral("/bin/launchctl list"),
                        QStringLiteral("PID\tStatus\tLabel\n-\t0\tcom.example.mine\n44\t0\tcom.example.daemon\n"));

    const QList<StartupItem> items = StartupScanner::scan(tree.launchEnvironment());
    // Three launch folders, but launchctl is run only once.
    ASSERT_EQ(tree.calls.size(), 1);
    EXPECT_EQ(tree.calls.first().program, QStringLiteral("/bin/launchctl"));
    EXPECT_EQ(tree.calls.first().arguments, QStringList{QStringLiteral("list")});
    ASSERT_EQ(items.size(), 3);
    // Same kind, so by label.
    EXPECT_EQ(items.at(0).label, QStringLiteral("com.example.daemon"));
    EXPECT_EQ(items.at(0).scope, StartupItem::Scope::system);
    EXPECT_TRUE(items.at(0).isLoaded);
    EXPECT_EQ(items.at(1).scope, StartupItem::Scope::user);
    EXPECT_TRUE(items.at(1).isLoaded);
    EXPECT_EQ(items.at(2).scope, StartupItem::Scope::allUsers);
    // The shared job is missing from the launchctl output, so it is not loaded.
    EXPECT_FALSE(items.at(2).isLoaded);
}

TEST(StartupScan, OtherFormatsComeFromTheSources)
{
    StartupTestTree tree;
    const StartupFolder autostart{tree.path(QStringLiteral("autostart")), StartupItem::Scope::user,
                                  StartupFormat::autostartEntry};
    const StartupFolder units{tree.path(QStringLiteral("units")), StartupItem::Scope::system, StartupFormat::systemdUnit};
    tree.write(QStringLiteral("autostart/tray.desktop"), "x");
    tree.sources.entryKeys.insert(tree.path(QStringLiteral("autostart/tray.desktop")),
                                  {{"ProgramArguments", PropertyArray{"/opt/tray", "--quiet"}}, {"RunAtLoad", true}});
    tree.write(QStringLiteral("units/sync.service"), "x");
    tree.sources.entryKeys.insert(tree.path(QStringLiteral("units/sync.service")),
                                  {{"Label", "sync.service"}, {"Program", "/tree/bin/sync"}, {"KeepAlive", true}});
    tree.write(QStringLiteral("bin/sync"), "");
    // A file the sources do not take as an entry, and one without the folder's suffix.
    tree.write(QStringLiteral("units/broken.service"), "x");
    tree.write(QStringLiteral("units/notes.txt"), "x");
    tree.sources.entryKeys.insert(tree.path(QStringLiteral("units/notes.txt")), {{"Label", "notes"}});
    // Loaded state for these formats comes from the sources' set, which the scan queries once.
    tree.sources.loaded = {QStringLiteral("sync.service")};

    const QList<StartupItem> items = StartupScanner::scan(tree.environment({autostart, units}));
    EXPECT_TRUE(tree.calls.isEmpty()); // no launch folder, so launchctl is not asked
    EXPECT_EQ(tree.sources.loadedQueries, 1);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).label, QStringLiteral("tray")); // a leftover: first
    EXPECT_EQ(items.at(0).program, QStringLiteral("/opt/tray"));
    EXPECT_TRUE(items.at(0).runsAtLoad);
    EXPECT_FALSE(items.at(0).isLoaded);
    EXPECT_EQ(items.at(1).label, QStringLiteral("sync.service"));
    EXPECT_EQ(items.at(1).scope, StartupItem::Scope::system);
    EXPECT_TRUE(items.at(1).keepAlive);
    EXPECT_TRUE(items.at(1).isLoaded);
}

TEST(StartupSort, LeftoversFirstThenLabelsByCodePoint)
{
    const QString composed = QStringLiteral("caf\u00e9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    // The third argument is the plist path, which later identifies the item's position after
    // sorting.
    auto item = [](const QString& label, const char* program, const char* path) {
        StartupItem made;
        made.label = label;
        made.plistPath = QString::fromUtf8(path);
        if (program) made.program = QString::fromUtf8(program);
        return made;
    };
    QList<StartupItem> items{
        item(QStringLiteral("alpha"), "/present", "/1"),
        item(decomposed, nullptr, "/2"),
        item(QStringLiteral("zeta"), "/gone", "/3"),
        item(QStringLiteral("Beta"), nullptr, "/4"),
        item(composed, "/present", "/5"),
        item(QStringLiteral("\U0001F600"), nullptr, "/6"), // above every BMP letter as a code point
        item(QStringLiteral("\uFF21"), nullptr, "/7"),      // a full-width A: below it as a code point
        item(QStringLiteral("apple"), "/also-gone", "/8"),
    };
    // Only "/present" exists. Items whose program is missing ("/gone", "/also-gone") are leftovers
    // and come first: apple, then zeta. Items with no program are not leftovers.
    const StartupLeftover::FileExists exists = [](const QString& path) { return path == QLatin1String("/present"); };
    StartupScanner::sortItems(items, exists, {});
    QStringList order;
    for (const StartupItem& sorted : items) order.append(sorted.plistPath);
    // Composed and decomposed spellings tie and keep their scan order.
    EXPECT_EQ(order, (QStringList{"/8", "/3", "/4", "/1", "/2", "/5", "/7", "/6"}));
}

} // namespace
} // namespace orvalis

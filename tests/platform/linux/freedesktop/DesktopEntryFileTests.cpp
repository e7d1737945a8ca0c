/*
 * Tests DesktopEntryFile, which parses key files into groups of key lines, and DesktopEntryIcons,
 * which reads an entry's icon. The cases cover desktop-entry escapes, locale fallback for
 * localized keys, the service-unit dialect with comments and continuation lines, and size and
 * file-type limits on reading files from disk.
 */
#include "platform/linux/freedesktop/DesktopEntryFile.h"
#include "platform/linux/freedesktop/DesktopEntryIcons.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvalis {
namespace {

// A key line before any group, spaces around key and value, an empty localized value, escapes, a
// repeated key, a commented key, a CRLF ending, a trailing backslash, an action group, an unclosed
// header, a second main-group header, and lines with no key or no '='.
const QByteArray editorEntry =
    "# Written by hand\n"
    "Name=outside every group\n"
    "[Desktop Entry]\n"
    "  Name = Editor  \n"
    "Name[de]=Bearbeiter\n"
    "Name[de_AT]=\n"
    "Comment=One\\ttab\\sand\\nline, \\\\s kept, \\q kept\n"
    "Name=a repeated key does not count\n"
    "#Icon=commented-out\n"
    "Icon=text-editor\r\n"
    "Exec=editor \\\n"
    "[Desktop Action new]\n"
    "Icon=wrong\n"
    "[Broken\n"
    "Type=Broken\n"
    "[Desktop Entry]\n"
    "Type=Application\n"
    "=no key\n"
    "no equals sign\n";

TEST(DesktopEntryFile, ReadsGroupsKeysAndEscapes)
{
    const DesktopEntryFile entry = DesktopEntryFile::parse(editorEntry);
    const struct {
        const char* key;
        const char* group;
        std::optional<QString> value;
    } cases[] = {
        {"Name", "Desktop Entry", QStringLiteral("Editor")},
        {"Comment", "Desktop Entry", QStringLiteral("One\ttab and\nline, \\s kept, \\q kept")},
        {"Icon", "Desktop Entry", QStringLiteral("text-editor")},
        // A desktop entry has no continuation lines.
        {"Exec", "Desktop Entry", QStringLiteral("editor \\")},
        // A group that occurs twice is read as one; a broken header opens none.
        {"Type", "Desktop Entry", QStringLiteral("Application")},
        {"Icon", "Desktop Action new", QStringLiteral("wrong")},
        {"Missing", "Desktop Entry", std::nullopt},
        {"Name", "No Such Group", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry.value(QString::fromUtf8(c.key), QString::fromUtf8(c.group)), c.value) << c.key << " in " << c.group;
    EXPECT_FALSE(entry.hasGroup(QStringLiteral("Broken")));
    // The eight lines are the seven key lines of the first main group, including the repeated
    // Name, plus Type from the second. value returns the first Name, while lines keeps every one.
    // Comments, keyless lines and the line outside any group do not count.
    EXPECT_EQ(entry.lines(DesktopEntryFile::mainGroup()).size(), 8);
}

TEST(DesktopEntryFile, LocalizedKeysFollowTheLanguage)
{
    const DesktopEntryFile entry = DesktopEntryFile::parse(editorEntry);
    const struct {
        const char* locale;
        QStringList keys;
        const char* name;
    } cases[] = {
        {"de_AT.UTF-8@euro", {"de_AT@euro", "de_AT", "de@euro", "de"}, "Bearbeiter"}, // empty de_AT skipped
        {"de", {"de"}, "Bearbeiter"},
        {"fr_FR.UTF-8", {"fr_FR", "fr"}, "Editor"},
        {"C", {}, "Editor"},
        {"POSIX", {}, "Editor"},
        {"", {}, "Editor"},
    };
    for (const auto& c : cases) {
        // The encoding suffix is dropped, and keys run from most to least specific:
        // language_COUNTRY@modifier, language_COUNTRY, language@modifier, language. C, POSIX and
        // an empty locale give none.
        const QStringList keys = DesktopEntryFile::localeKeys(QString::fromUtf8(c.locale));
        EXPECT_EQ(keys, c.keys) << c.locale;
        // Keys whose value is empty are skipped, so "de_AT.UTF-8@euro" reaches Name[de]; with no
        // localized match, the plain Name is used.
        EXPECT_EQ(entry.localizedText(QStringLiteral("Name"), keys), QString::fromUtf8(c.name)) << c.locale;
    }
}

TEST(DesktopEntryFile, ServiceUnitDialect)
{
    const QByteArray unit = "[Service]\n"
                            "; a comment\n"
                            "ExecStart=/usr/bin/tool \\\n"
                            "    --flag\n"
                            "ExecStart=\n"
                            "ExecStart=/usr/bin/other\n";
    // In this dialect ';' starts a comment and a trailing backslash joins the next line, so "tool
    // \" and "    --flag" become one value with two spaces between them.
    const DesktopEntryFile file = DesktopEntryFile::parse(unit, DesktopEntryFile::Dialect::serviceUnit);
    QStringList values;
    for (const DesktopEntryFile::Line& line : file.lines(QStringLiteral("Service"))) values.append(line.key + '=' + line.value);
    // The empty ExecStart stays a line of its own, and all three lines are kept in file order.
    EXPECT_EQ(values, (QStringList{"ExecStart=/usr/bin/tool  --flag", "ExecStart=", "ExecStart=/usr/bin/other"}));
}

// Each test gets a fresh temporary folder; write fails the test when the file cannot be created.
class UntrustedFiles : public testing::Test {
protected:
    QString path(const char* name) const { return folder.path() + QLatin1Char('/') + QLatin1String(name); }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
};

TEST_F(UntrustedFiles, OnlySmallRegularFilesAreRead)
{
    write("entry.desktop", "[Desktop Entry]\nIcon=app\n");
    // Exactly 100 bytes: the limit is inclusive, so 100 reads and 99 refuses.
    write("large.desktop", QByteArray(100, '#'));
    // Nothing ever writes to this FIFO: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo(qPrintable(path("fifo.desktop")), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(path("folder.desktop")));
    // A link to a regular file is read through; a link to a FIFO is refused like the FIFO itself.
    ASSERT_TRUE(QFile::link(path("entry.desktop"), path("link.desktop")));
    ASSERT_TRUE(QFile::link(path("fifo.desktop"), path("link-to-fifo.desktop")));

    QElapsedTimer timer;
    timer.start();
    const struct {
        const char* name;
        qsizetype limit;
        bool read;
    } cases[] = {
        {"entry.desktop", DesktopEntryFile::maximumBytes, true},
        {"link.desktop", DesktopEntryFile::maximumBytes, true}, // app stores export links
        {"large.desktop", 100, true},
        {"large.desktop", 99, false},
        {"fifo.desktop", DesktopEntryFile::maximumBytes, false},
        {"link-to-fifo.desktop", DesktopEntryFile::maximumBytes, false},
        {"folder.desktop", DesktopEntryFile::maximumBytes, false},
        {"missing.desktop", DesktopEntryFile::maximumBytes, false},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopEntryFile::readBytes(path(c.name), c.limit).has_value(), c.read) << c.name;
    // Under five seconds shows that no case opened the FIFO and blocked.
    EXPECT_LT(timer.elapsed(), 5000);
    // read follows the link and parses it, giving the Icon from the main group.
    EXPECT_EQ(DesktopEntryFile::read(path("link.desktop"))->text(QStringLiteral("Icon")), QStringLiteral("app"));
}

TEST_F(UntrustedFiles, AppIconIsTheIconOfTheMainGroup)
{
    // The action group comes first and also has an Icon; only the main group's Icon, with its
    // spaces trimmed, counts, and IconTheme is a different key.
    write("editor.desktop", "[Desktop Action new]\nIcon=wrong\n"
                            "[Desktop Entry]\nName=Editor\nIconTheme=nope\nIcon = text-editor \nExec=editor\n");
    write("editor", "[Desktop Entry]\nIcon=text-editor\n");
    DesktopEntryIcons icons;
    EXPECT_EQ(icons.iconName(path("editor.desktop")), QStringLiteral("text-editor"));
    // The same valid content in a file without the .desktop suffix yields no icon.
    EXPECT_EQ(icons.iconName(path("editor")), QString()); // not a desktop entry
    EXPECT_EQ(icons.iconName(path("missing.desktop")), QString());
}

} // namespace
} // namespace orvalis

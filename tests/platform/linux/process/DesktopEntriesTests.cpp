/*
 * Tests DesktopEntries on a fixture tree: localized names, resolving each entry's program through
 * the search path and symlinks, and lookups by id, executable and file path. It also checks that
 * systemd unit names map to candidate entry ids, and which executable paths LinuxOwnerRules counts
 * as system paths.
 */
#include "platform/linux/process/DesktopEntries.h"
#include "platform/linux/process/LinuxOwnerRules.h"

#include <gtest/gtest.h>

namespace orvalis {
namespace {

const QString fixtureRoot = QStringLiteral(ORVALIS_TEST_FIXTURES_ROOT "/proc");
const QString editorEntry = QStringLiteral("/usr/share/applications/org.example.Editor.desktop");

DesktopEntries fixtureEntries(const QString& locale = "de_DE.UTF-8")
{
    // Arguments are the fixture root, the data folders to scan, the program search path and the
    // locale; the default locale selects the German Name.
    return DesktopEntries(fixtureRoot, {"/usr/share"}, {"/usr/local/bin", "/usr/bin"}, locale);
}

TEST(DesktopEntries, ReadsNamesAndResolvesPrograms)
{
    DesktopEntries entries = fixtureEntries();
    const DesktopEntry* editor = entries.byID("org.example.Editor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->path, editorEntry);
    EXPECT_EQ(editor->name, "Bearbeiter");
    // "editor" found on PATH, then followed through its symlink; actions' Exec lines do not count.
    EXPECT_EQ(editor->programs, QStringList{"/opt/editor/bin/editor"});
    EXPECT_EQ(entries.byExecutable("/opt/editor/bin/editor"), editor);
    EXPECT_EQ(entries.byPath(editorEntry), editor);

    // Both the C locale and a locale without a translation fall back to the plain Name.
    EXPECT_EQ(fixtureEntries("C").byID("org.example.Editor")->name, "Editor");
    EXPECT_EQ(fixtureEntries("fr_FR").byID("org.example.Editor")->name, "Editor");
}

TEST(DesktopEntries, SharedOrHiddenProgramsNameNoApp)
{
    DesktopEntries entries = fixtureEntries();
    ASSERT_NE(entries.byID("a"), nullptr);
    EXPECT_EQ(entries.byID("a")->programs, QStringList{"/usr/bin/runner"}); // behind "env A=1"
    // An executable claimed by two entries maps to neither of them.
    EXPECT_EQ(entries.byExecutable("/usr/bin/runner"), nullptr);             // claimed by a and b
    EXPECT_EQ(entries.byID("gone"), nullptr);
}

TEST(DesktopEntries, IdsForSystemdUnits)
{
    const struct {
        const char* unit;
        QStringList ids;
    } cases[] = {
        {"app-gnome-org.example.Editor-4242.scope", {"gnome-org.example.Editor", "org.example.Editor"}},
        {"app-org.kde.dolphin-a1b2c3.scope", {"org.kde.dolphin"}},
        {"app-flatpak-org.mozilla.firefox-123.scope", {"flatpak-org.mozilla.firefox", "org.mozilla.firefox"}},
        {"app-org.example.My\\x2dApp@autostart.service", {"org.example.My-App"}},
        {"snap.editor.editor-0f1e2d.scope", {"editor_editor", "editor"}},
        {"session-2.scope", {}},
        {"user@1000.service", {}},
    };
    // The cases show the pattern: app- units lose the prefix and the instance suffix, and a
    // launcher prefix such as gnome- or flatpak- adds a second, bare id. \x2d becomes '-', snap
    // units give name_app and name, and session or user manager units give none.
    for (const auto& c : cases) EXPECT_EQ(DesktopEntries::idsForUnit(c.unit), c.ids) << c.unit;
}

TEST(LinuxOwnerRules, SystemPaths)
{
    LinuxProcessSource source(fixtureRoot);
    LinuxOwnerRules rules(source);
    const struct {
        const char* path;
        bool system;
    } cases[] = {
        {"/usr/sbin/sshd", true},      {"/sbin/init", true},          {"/usr/libexec/daemon", true},
        {"/usr/lib/systemd/systemd", true}, {"/usr/lib64/x/y", true},  {"/lib/x", true},
        {"/usr/bin/python3", false},   {"/usr/local/lib/x", false},   {"/usr/lib", false},
        {"/home/u/bin/tool", false},   {"/opt/editor/bin/editor", false},
    };
    // Only folders under /usr/sbin, /sbin, /usr/libexec, /usr/lib, /usr/lib64 and /lib count; the
    // /usr/lib folder itself and /usr/local/lib do not.
    for (const auto& c : cases) EXPECT_EQ(rules.isSystemPath(c.path), c.system) << c.path;
}

} // namespace
} // namespace orvalis

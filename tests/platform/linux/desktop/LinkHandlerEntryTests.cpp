/*
 * Tests LinkHandlerEntry, which makes some desktop entry the default handler for orvalis links.
 * ensure points the default at an installed entry when that entry's Exec starts the running
 * binary; otherwise it writes a hidden entry of its own under the data home. The fixture builds a
 * fake data home, data dir and search path in a temporary folder, and records default changes
 * through the Desktop callbacks. The last test uses the real desktop tools and xdg-open end to
 * end.
 */
#include "platform/linux/desktop/LinkHandlerEntry.h"
#include "platform/linux/freedesktop/DesktopEntryFile.h"
#include "platform/linux/freedesktop/DesktopExec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Every fixture path lies inside dir_, so entries and programs written here are never seen by the
// real desktop.
class LinkHandlerEntryTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }

    // An executable file, as a binary the entries can start.
    QString program(const QString& relative)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\n");
        out.close();
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QFileInfo(file).canonicalFilePath();
    }

    // Writes an application entry whose Exec is the given command followed by %u and which
    // declares the x-scheme-handler/orvalis type, making it a candidate link handler.
    void entry(const QString& relative, const QString& exec)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile out(path(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Desktop Entry]\nType=Application\nName=Orvalis\nExec=" + exec.toUtf8() +
                  " %u\nMimeType=x-scheme-handler/orvalis;\n");
    }

    // queryDefault and setDefault read and write currentDefault_ in place of the desktop's own
    // setting; defaultsSet_ counts the writes so a test can see that a call changed nothing.
    LinkHandlerEntry::Desktop desktop()
    {
        LinkHandlerEntry::Desktop d;
        d.dataHome = path(QStringLiteral("home/.local/share"));
        d.dataDirs = {path(QStringLiteral("usr/share"))};
        d.searchPath = {path(QStringLiteral("usr/bin"))};
        d.queryDefault = [this] { return currentDefault_; };
        d.setDefault = [this](const QString& id) {
            currentDefault_ = id;
            ++defaultsSet_;
            return true;
        };
        return d;
    }

    QTemporaryDir dir_;
    QString currentDefault_;
    int defaultsSet_ = 0;
};

TEST_F(LinkHandlerEntryTest, PointsLinksAtTheRunningBinaryWithoutOverridingAnInstalledEntryThatStartsIt)
{
    const QString installedBinary = program(QStringLiteral("usr/bin/Orvalis"));
    const QString buildBinary = program(QStringLiteral("src/build/app/Orvalis"));
    // The Exec holds only the bare name "Orvalis". It matches installedBinary through the search
    // path usr/bin, not through a full path.
    entry(QStringLiteral("usr/share/applications/com.tolvanero.Orvalis.desktop"), QStringLiteral("Orvalis"));
    const QString ownEntry =
        path(QStringLiteral("home/.local/share/applications/com.tolvanero.Orvalis.Links.desktop"));

    // The installed binary with no default yet: the package's entry becomes the default.
    EXPECT_EQ(LinkHandlerEntry::ensure(installedBinary, desktop()),
              LinkHandlerEntry::Outcome::pointedAtInstalled);
    // The package's own entry id is made the default, and no entry of its own is written.
    EXPECT_EQ(currentDefault_, QStringLiteral("com.tolvanero.Orvalis.desktop"));
    EXPECT_FALSE(QFile::exists(ownEntry));
    // Asked again, nothing changes.
    EXPECT_EQ(LinkHandlerEntry::ensure(installedBinary, desktop()),
              LinkHandlerEntry::Outcome::alreadyHandled);
    // The second ensure left setDefault uncalled, since the default already named a matching
    // entry.
    EXPECT_EQ(defaultsSet_, 1);

    // A build folder's binary, which no installed entry starts, gets a hidden entry of its own.
    EXPECT_EQ(LinkHandlerEntry::ensure(buildBinary, desktop()), LinkHandlerEntry::Outcome::wroteOwnEntry);
    // With no installed entry starting the build binary, the default becomes the id of the entry
    // written under the data home.
    EXPECT_EQ(currentDefault_, QStringLiteral("com.tolvanero.Orvalis.Links.desktop"));
    const auto written = DesktopEntryFile::read(ownEntry);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->text(QStringLiteral("NoDisplay")), QStringLiteral("true"));
    // The written entry's Exec resolves to the build binary, not to the installed one.
    EXPECT_EQ(DesktopExec::program(written->text(QStringLiteral("Exec"))), buildBinary);
    EXPECT_EQ(LinkHandlerEntry::ensure(buildBinary, desktop()), LinkHandlerEntry::Outcome::alreadyHandled);

    // Started from the package again, links go back to the package's entry.
    EXPECT_EQ(LinkHandlerEntry::ensure(installedBinary, desktop()),
              LinkHandlerEntry::Outcome::pointedAtInstalled);
    // The default moves back. The hidden entry is left where it is, but it is no longer the
    // default.
    EXPECT_EQ(currentDefault_, QStringLiteral("com.tolvanero.Orvalis.desktop"));
}

// For each path, the Exec built by entryText must split back into exactly one argument equal to
// the path.
TEST_F(LinkHandlerEntryTest, ExecHoldsAnyPathAsOneWord)
{
    for (const QString& name : {QStringLiteral("plain/Orvalis"), QStringLiteral("with space/Orvalis"),
                                QStringLiteral("q\"uote $HOME `x` back\\slash 100%/Orvalis")}) {
        const QString binary = path(name);
        const QByteArray text = LinkHandlerEntry::entryText(binary);
        ASSERT_FALSE(text.isEmpty()) << qPrintable(name);
        const DesktopEntryFile parsed = DesktopEntryFile::parse(text);
        EXPECT_EQ(DesktopExec::arguments(parsed.text(QStringLiteral("Exec"))), QStringList{binary})
            << qPrintable(name);
    }
    // A newline cannot be carried inside an Exec value, so quoting such a path gives an empty
    // result instead of text.
    EXPECT_FALSE(LinkHandlerEntry::quotedForExec(QStringLiteral("/a\nb")));
}

TEST_F(LinkHandlerEntryTest, TheDesktopsOwnToolsHandALinkToTheRunningBinary)
{
    // The test's HOME and XDG folders are private, so xdg-mime writes only there. The "app"
    // notes the link it was started with.
    const QString binary = program(QStringLiteral("build/Orvalis"));
    // Replaces the script with one that writes its first argument to a file named "opened" next to
    // itself, so the test can see which link the handler received.
    QFile script(binary);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    script.close();
    // Unlike desktop(), this uses the running environment and the desktop's real query and set
    // tools.
    const LinkHandlerEntry::Desktop desktop = LinkHandlerEntry::currentDesktop();
    ASSERT_EQ(LinkHandlerEntry::ensure(binary, desktop), LinkHandlerEntry::Outcome::wroteOwnEntry);
    EXPECT_EQ(desktop.queryDefault(), QStringLiteral("com.tolvanero.Orvalis.Links.desktop"));
    // The real default now names the written entry, so a second call has nothing to change.
    EXPECT_EQ(LinkHandlerEntry::ensure(binary, desktop), LinkHandlerEntry::Outcome::alreadyHandled);

    QProcess open;
    // xdg-open looks for scheme handlers only in a graphical session; the variable is enough.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    open.setProcessEnvironment(environment);
    open.start(QStringLiteral("xdg-open"), {QStringLiteral("orvalis://page/cpu")});
    // Allows xdg-open up to 30 seconds, since it runs external lookup tools.
    ASSERT_TRUE(open.waitForFinished(30000));
    EXPECT_EQ(open.exitCode(), 0) << open.readAllStandardError().constData();
    QFile opened(path(QStringLiteral("build/opened")));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The whole link reached the script intact as its single argument.
    EXPECT_EQ(opened.readAll(), "orvalis://page/cpu");
}

} // namespace
} // namespace orvalis

/*
 * Links the companion program into ~/.local/bin and composes the message that tells the user
 * whether new terminals will find it. install checks that the tool exists, makes the folder and
 * replaces only an old link before making the new one. It then judges PATH from the session's own
 * PATH, and failing that from a login shell run through Places::run, whose output puts a marker
 * before the PATH. The quoting helpers build the command line and the JSON entry that register the
 * tool as an MCP server.
 */
#include "app/Core/CommandLine/CommandLineTool.h"

#include "app/Core/Values/L10n.h"
#include "platform/runtime/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace orvalis::CommandLineTool {
namespace {

// Seconds the login shell gets to print its PATH, so install blocks at most about this long.
constexpr double pathCheckTimeout = 5;
// Must match the word in isOnPATH's printf format; only what follows its last occurrence is read
// as the PATH.
const QString pathMarker = QStringLiteral("__PATH__");
const QString literalFolder = QStringLiteral("~/.local/bin");

QString failure(const QString& description)
{
    return L10n::format("Could not install: %@", description);
}

bool isOnPATH(const Places& places)
{
    // With no runner the shell cannot be asked, so the folder counts as absent and install falls
    // through to the manual instruction.
    if (!places.run) return false;
    // -i and -l make the shell read its interactive and login start-up files; the leading newline
    // keeps the marker apart from any unterminated line those files print.
    const QString output = places.run(places.shell,
                                      {QStringLiteral("-ilc"), QStringLiteral("printf '\\n__PATH__%s' \"$PATH\"")},
                                      pathCheckTimeout);
    return pathOutputHolds(output, QFileInfo(places.link).path());
}

bool isSafeInShellWord(QChar c)
{
    // Letters, digits and the punctuation below have no special meaning in a POSIX shell word.
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
    return QStringView(u"_@%+=:,./-").contains(c);
}

} // namespace

const QString& toolURL()
{
    // An app in a folder named bin is taken as installed under a prefix: /usr/bin gives
    // /usr/libexec/orvalis/orvalis. Any other folder holds the tool beside the app.
    static const QString url = [] {
        const QString appFolder = QCoreApplication::applicationDirPath();
        if (QFileInfo(appFolder).fileName() == QLatin1String("bin"))
            return QDir::cleanPath(appFolder + QStringLiteral("/../libexec/orvalis/orvalis"));
        return appFolder + QStringLiteral("/orvalis");
    }();
    return url;
}

const QString& linkURL()
{
    static const QString url = Paths::home() + QStringLiteral("/.local/bin/orvalis");
    return url;
}

QString install(const Places& places, FileLinks& files)
{
    // Checked first, so a copy without the tool leaves ~/.local/bin untouched.
    if (!files.isExecutableFile(places.tool)) return L10n::tr("The command line tool is missing from this copy of Orvalis.");
    if (auto error = files.makeFolders(QFileInfo(places.link).path())) return failure(*error);
    // Only an existing link is replaced; a file or folder at that path is left for the user to
    // remove.
    switch (files.occupant(places.link)) {
    case FileLinks::Occupant::link:
        if (auto error = files.removeLink(places.link)) return failure(*error);
        break;
    case FileLinks::Occupant::other:
        return L10n::tr("~/.local/bin/orvalis already exists and is not a link. Remove it and try again.");
    case FileLinks::Occupant::nothing:
        break;
    }
    // The target is made absolute so the link resolves wherever it lives.
    if (auto error = files.makeLink(places.link, QFileInfo(places.tool).absoluteFilePath())) return failure(*error);
    if (pathHolds(places.sessionPath, QFileInfo(places.link).path()))
        return L10n::tr("Installed. Open a new terminal window and run orvalis --help.");
    // The folder was just made: the login shell's start-up file adds it, but the session, and
    // every terminal it opens, still has the PATH of the last login.
    if (isOnPATH(places))
        return L10n::tr("Installed at ~/.local/bin/orvalis. New terminal windows find it after you log out and "
                        "back in; until then, run . ~/.profile in a terminal first.");
    return L10n::format("Installed at ~/.local/bin/orvalis, but ~/.local/bin is not on your PATH. "
                        "Add export PATH=\"$HOME/.local/bin:$PATH\" to %@.",
                        startupFileHint(places.shell));
}

QString loginShell()
{
    const QString shell = qEnvironmentVariable("SHELL");
    if (QDir::isAbsolutePath(shell)) return shell;
    return QStringLiteral("/bin/sh");
}

QString startupFileHint(const QString& shell)
{
    // Only the file name counts, so /bin/zsh and /usr/local/bin/zsh both give ~/.zshrc; any other
    // shell gets ~/.profile.
    const QString name = QFileInfo(shell).fileName();
    if (name == QLatin1String("bash")) return QStringLiteral("~/.bashrc");
    if (name == QLatin1String("zsh")) return QStringLiteral("~/.zshrc");
    if (name == QLatin1String("fish")) return QStringLiteral("~/.config/fish/config.fish");
    return QStringLiteral("~/.profile");
}

bool pathOutputHolds(const QString& shellOutput, const QString& folder)
{
    // The last marker is used, since a start-up file could print the word earlier.
    const qsizetype marker = shellOutput.lastIndexOf(pathMarker);
    // No marker means the shell failed, timed out or printed nothing; the folder is then taken as
    // absent.
    if (marker < 0) return false;
    return pathHolds(shellOutput.mid(marker + pathMarker.size()), folder);
}

bool pathHolds(const QString& path, const QString& folder)
{
    // Empty entries, as in "a::b" or a trailing colon, are dropped and never match.
    const QStringList pieces = path.split(u':', Qt::SkipEmptyParts);
    const QString withSlash = folder + u'/';
    for (const QString& piece : pieces) {
        // With folder /home/u/.local/bin, the PATH /usr/bin:/home/u/.local/bin/ matches through
        // the trailing-slash form.
        if (piece == folder || piece == withSlash || piece == literalFolder) return true;
    }
    return false;
}

QString shellQuoted(const QString& text)
{
    // Empty text is quoted as '' so it still forms one argument.
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), isSafeInShellWord)) return text;
    QString escaped = text;
    // A single quote cannot occur inside single quotes, so each one closes the quote, adds an
    // escaped quote and reopens: it's becomes 'it'\''s'.
    escaped.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + escaped + u'\'';
}

QString claudeCommand(const QString& toolPath)
{
    return QStringLiteral("claude mcp add orvalis -- ") + shellQuoted(toolPath) + QStringLiteral(" mcp");
}

QString mcpEntry(const QString& toolPath)
{
    // The JSON writer escapes the path (quotes, backslashes and control characters alike); the
    // layout around it is fixed.
    QByteArray quoted = QJsonDocument(QJsonArray{toolPath}).toJson(QJsonDocument::Compact);
    // Drops the brackets of the one-element array, leaving the quoted string: ["/a b"] becomes "/a
    // b".
    quoted = quoted.mid(1, quoted.size() - 2);
    return QStringLiteral("{\n  \"mcpServers\": {\n    \"orvalis\": {\n      \"command\": ") + QString::fromUtf8(quoted) +
           QStringLiteral(",\n      \"args\": [\"mcp\"]\n    }\n  }\n}");
}

} // namespace orvalis::CommandLineTool

#pragma once

#include "platform/FileLinks.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orvalis::CommandLineTool {

// The installed companion program: <prefix>/libexec/orvalis/orvalis for an app in <prefix>/bin,
// otherwise (a build tree) the program next to the app. Fixed for the app run.
const QString& toolURL();
// ~/.local/bin/orvalis. Fixed for the app run.
const QString& linkURL();

// Where install() links the tool and how it asks the login shell for its PATH.
struct Places {
    QString tool;
    QString link;
    // The user's login shell and what it prints; `run` has CommandRunner::run's shape.
    QString shell;
    std::function<QString(const QString& path, const QStringList& arguments, double timeout)> run;
    // The PATH a new terminal window starts with: the session's, which this process inherited.
    QString sessionPath = qEnvironmentVariable("PATH");
};
// Links the tool into ~/.local/bin and returns the message to show. Blocks for the PATH check
// (up to a few seconds); safe on any thread. A new terminal starts with the session's PATH, the
// one the app inherited, so that decides; a folder that only a login shell adds is found after
// the next login.
QString install(const Places& places, FileLinks& files);

// $SHELL when it is an absolute path, else /bin/sh.
QString loginShell();
// The start-up file a new terminal of `shell` reads, as the user would write it.
QString startupFileHint(const QString& shell);
// True when the PATH printed after the last marker in `shellOutput` holds `folder`, the same with
// a trailing "/", or "~/.local/bin" literally.
bool pathOutputHolds(const QString& shellOutput, const QString& folder);
// The same test on a PATH value.
bool pathHolds(const QString& path, const QString& folder);

// `text` unchanged when every character is safe in a POSIX shell word, else single-quoted.
QString shellQuoted(const QString& text);
// The command that registers the tool with a coding agent as an MCP server.
QString claudeCommand(const QString& toolPath = toolURL());
// The MCP server entry for other clients, as indented JSON.
QString mcpEntry(const QString& toolPath = toolURL());

} // namespace orvalis::CommandLineTool

#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace orvalis {

class FileManager;

// Shows `path` selected in the desktop's file manager. Where no file manager takes the request,
// opens the folder that holds it (a folder itself) with the desktop's default handler for
// folders, through `openUrl` (QDesktopServices::openUrl when empty). False when neither could be
// done.
bool revealPath(FileManager* files, const QString& path, const std::function<bool(const QUrl&)>& openUrl = {});

// As revealPath, and when it could not, tells the user so in a box over `parent`'s window (the
// active window when null): `failure`, or a sentence naming the file when empty.
bool revealOrSay(FileManager* files, const QString& path, QWidget* parent = nullptr, const QString& failure = {});

} // namespace orvalis

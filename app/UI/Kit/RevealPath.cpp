/*
 * Reveals a path in the desktop's file manager, and otherwise opens the folder that holds it
 * through the given opener or QDesktopServices. revealOrSay wraps this and, on failure, shows an
 * information box that does not block the caller.
 */
#include "app/UI/Kit/RevealPath.h"

#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/PendingQuit.h"
#include "platform/FileManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>

namespace orvalis {

bool revealPath(FileManager* files, const QString& path, const std::function<bool(const QUrl&)>& openUrl)
{
    if (path.isEmpty()) return false;
    if (files && files->reveal({path})) return true;
    const QFileInfo info(path);
    // A directory opens itself and a file opens its parent, so "/a/b.txt" opens "/a".
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    // A folder that no longer exists yields false rather than a URL the handler cannot open.
    if (!QFileInfo(folder).isDir()) return false;
    const QUrl url = QUrl::fromLocalFile(folder);
    return openUrl ? openUrl(url) : QDesktopServices::openUrl(url);
}

bool revealOrSay(FileManager* files, const QString& path, QWidget* parent, const QString& failure)
{
    if (revealPath(files, path)) return true;
    QWidget* over = parent ? parent->window() : QApplication::activeWindow();
    auto* box = new QMessageBox(QMessageBox::Information, L10n::tr("Show in File Manager"),
                                failure.isEmpty()
                                    ? L10n::format("Could not open the folder of %@: no file manager answered.",
                                                   QFileInfo(path).fileName())
                                    : failure,
                                QMessageBox::Ok, over);
    // The box outlives this call, so it frees itself when the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(path);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fitSentences(box);
    // Never a nested event loop: the sampling goes on while the box is up.
    box->open();
    // Returns at once, while the box may still be showing.
    return false;
}

} // namespace orvalis

/*
 * Gives the overview's share button a two-item menu whose actions both call exportCard, which
 * renders the card from the model's current snapshot and report through render(). Copying puts the
 * image on the clipboard; saving encodes it as PNG, writes it into the downloads folder and hands
 * the path to the file manager. Either success calls flash, which sets saved_ and redraws the
 * label; a timer later clears it. refreshLabel is the one place that turns saved_ and the palette
 * into text and icon, so any change to either must go through it.
 */
#include "app/UI/Overview/ShareButton.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/Kit/RevealPath.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Overview/ShareCard.h"
#include "platform/ComputerName.h"
#include "platform/FileManager.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace orvalis {

ShareButton::ShareButton(AppModel& model, Environment environment, QWidget* parent)
    : QToolButton(parent), model_(model), env_(std::move(environment))
{
    // These defaults let render and save call chipName and downloadsFolder without checking
    // whether they were given.
    if (!env_.chipName) env_.chipName = [] { return QString(); };
    if (!env_.downloadsFolder)
        env_.downloadsFolder = [] { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); };

    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup makes a click on the button open the menu, so the button itself triggers no
    // export.
    setPopupMode(QToolButton::InstantPopup);
    setFont(Typography::font(Typography::TextStyle::body));
    setToolTip(L10n::tr("Export a 1200 \u00D7 630 share card"));
    auto* menu = new QMenu(this);
    saveAction_ = menu->addAction(L10n::tr("Save Image to Downloads"), this, [this] { exportCard(false); });
    copyAction_ = menu->addAction(L10n::tr("Copy Image"), this, [this] { exportCard(true); });
    setMenu(menu);
    // Sets the "Share" text and icon before the first show; without it the button would be blank
    // until a palette change.
    refreshLabel();
}

QImage ShareButton::render() const
{
    // An absent computer name becomes an empty string, which ShareCardContent::make replaces with
    // the generic name.
    const QString computer = env_.computerName ? env_.computerName->localizedName() : QString();
    const ShareCardContent content =
        ShareCardContent::make(model_.snapshot(), model_.report(), computer, env_.chipName());
    return renderShareCard(content, Style::isDark(palette()));
}

void ShareButton::exportCard(bool copy)
{
    const QImage image = render();
    // A null image means renderShareCard could not allocate its pixels; both paths stop with no
    // confirmation.
    if (image.isNull()) return;
    if (copy) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Without a clipboard nothing is copied and no "Copied" confirmation is shown.
        if (!clipboard) return;
        clipboard->setImage(image);
        flash(L10n::tr("Copied"));
        return;
    }
    if (save(image)) flash(L10n::tr("Saved to Downloads"));
}

bool ShareButton::save(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    // Encoding into memory first means a failed or empty encoding creates no folder and no file.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty()) return false;

    // Without a downloads folder there is nowhere the user would look; nothing is written.
    const QString folder = env_.downloadsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    // The clock's seconds become a qint64, or 0 when integerOr cannot give one, and
    // fromSecsSinceEpoch turns them into local time for the file name.
    const qint64 seconds = integerOr<qint64>(model_.clock().now().secondsSince1970, 0);
    const QString path = QDir(folder).filePath(shareCardFileName(QDateTime::fromSecsSinceEpoch(seconds)));
    // Replaces a card saved in the same second, and never leaves half a file behind.
    QSaveFile file(path);
    // Any failure, including a short write or a failed commit, returns false, so no confirmation
    // is shown and the tooltip keeps its old text.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) return false;
    lastSavedPath_ = path;
    const QString name = QFileInfo(path).fileName();
    setToolTip(L10n::format("Saved %@ to Downloads", name));
    revealOrSay(env_.fileManager, path, this,
                L10n::format("Saved %@ to Downloads, but could not open the folder: no file manager answered.", name));
    return true;
}

void ShareButton::flash(const QString& text)
{
    saved_ = text;
    refreshLabel();
    // Each confirmation schedules its own reset, so a second export within two seconds is
    // cleared by the first one's.
    QTimer::singleShot(confirmationMilliseconds, this, [this] {
        saved_.reset();
        refreshLabel();
    });
}

void ShareButton::changeEvent(QEvent* event)
{
    // The icon is drawn in the palette's primary text colour, so a palette change must redraw it
    // or it keeps the old colour.
    if (event->type() == QEvent::PaletteChange) refreshLabel();
    QToolButton::changeEvent(event);
}

void ShareButton::refreshLabel()
{
    const QColor ink = Style::primaryText(palette());
    setText(saved_ ? *saved_ : L10n::tr("Share"));
    // The pixmap is 16 points at the widget's device pixel ratio, so it stays sharp on
    // high-density screens.
    setIcon(QIcon(Symbols::pixmap(saved_ ? u"checkmark" : u"square.and.arrow.up", ink, 16, devicePixelRatioF())));
}

} // namespace orvalis

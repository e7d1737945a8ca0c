/*
 * Builds quit and confirm requests, each with a fresh id, and runs them through one window-modal
 * message box per QuitConfirmation. request closes any box still open, stores the new request and
 * presents a box whose finished signal reports through answered. answered acts only for the
 * current box, and it clears the request before running its action. dismissBox disconnects a box
 * before closing it, so a replaced or torn-down box never answers.
 */
#include "app/UI/Kit/PendingQuit.h"

#include "app/Core/Values/L10n.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace orvalis {

PendingQuit PendingQuit::make(QString title, QString message, bool force, std::function<void()> perform)
{
    // operator== compares only the id, so two requests with identical texts stay distinct.
    return PendingQuit{QUuid::createUuid(), std::move(title), std::move(message), force, std::move(perform), {}};
}

PendingQuit PendingQuit::confirming(QString title, QString message, QString confirmText, std::function<void()> perform)
{
    return PendingQuit{QUuid::createUuid(), std::move(title), std::move(message), false, std::move(perform),
                       std::move(confirmText)};
}

void fitSentences(QMessageBox* box, int maximumWidth)
{
    // The object names QMessageBox gives its main and informative labels. A label that is missing
    // or empty is skipped.
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        auto* label = box->findChild<QLabel*>(QLatin1String(name));
        if (!label || label->text().isEmpty()) continue;
        // The longest line, as the label would draw it unwrapped.
        int widest = 0;
        for (const QString& line : label->text().split(u'\n'))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        // Two pixels of slack, capped: a widest line of 300 gives 302, and one of 600 gives
        // maximumWidth (460 by default).
        label->setMinimumWidth(std::min(widest + 2, maximumWidth));
    }
}

QuitConfirmation::QuitConfirmation(QWidget* host) : QObject(host), host_(host) {}

QuitConfirmation::~QuitConfirmation()
{
    dismissBox();
}

void QuitConfirmation::request(PendingQuit pending)
{
    // The old box is closed and disconnected before pending_ is replaced, so it cannot answer for
    // the new request.
    dismissBox();
    pending_ = std::move(pending);
    emit pendingChanged();
    present();
}

void QuitConfirmation::present()
{
    auto* box = new QMessageBox(host_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(pending_->title);
    box->setInformativeText(pending_->message);
    QPushButton* cancel =
        box->addButton(L10n::tr("Cancel"), QMessageBox::RejectRole);
    // An explicit confirmText wins; otherwise force picks "Force Quit" over "Quit".
    const QString confirmText = !pending_->confirmText.isEmpty() ? pending_->confirmText
                                : pending_->force                ? L10n::tr("Force Quit")
                                                                 : L10n::tr("Quit");
    QPushButton* confirm = box->addButton(confirmText, QMessageBox::DestructiveRole);
    // Return and Escape both land on Cancel, so neither runs the action.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    fitSentences(box);
    // The box answers for the request it was shown with, whatever is pending by then.
    connect(box, &QMessageBox::finished, this,
            [this, box, confirm] { answered(box, box->clickedButton() == confirm); });
    box_ = box;
    // open(), never exec(): the sampling loop keeps running while the box is up.
    box->open();
}

void QuitConfirmation::dismissBox()
{
    if (!box_) return;
    QMessageBox* box = box_;
    box_ = nullptr;
    // The box is disconnected first so that close(), which deletes it through WA_DeleteOnClose,
    // does not reach answered.
    disconnect(box, nullptr, this, nullptr);
    box->close();
}

void QuitConfirmation::answered(QMessageBox* box, bool confirmed)
{
    // A late signal from a box that is no longer current, or one arriving with nothing pending, is
    // ignored.
    if (box != box_ || !pending_) return;
    box_ = nullptr;
    // pending_ is cleared and pendingChanged emitted before perform runs, so perform may call
    // request and leave a new request pending.
    const PendingQuit answeredRequest = *std::exchange(pending_, std::nullopt);
    emit pendingChanged();
    if (confirmed && answeredRequest.perform) answeredRequest.perform();
}

} // namespace orvalis

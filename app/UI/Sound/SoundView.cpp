/*
 * Builds the Sound page: a permission banner and a card listing one SoundRow per app session that
 * AppVolumeController reports. The view follows the controller's signals. sessionsChanged and
 * serviceMissingChanged reconcile the rows, and permissionDeniedChanged shows or hides the banner.
 * Rows are kept per pid in rowsByPID_ and reused across updates, so their widgets survive. While
 * the page is visible, a 2-second timer asks the controller to refresh; showEvent refreshes at
 * once and starts the timer, and hideEvent stops it.
 */
#include "app/UI/Sound/SoundView.h"

#include "app/Core/Values/L10n.h"
#include "app/Model/AppVolumeController.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Sound/SoundRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvalis {

namespace {

// The label has no parent, so the caller must place it in a widget or layout.
QLabel* secondaryLabel(const QString& text, Typography::TextStyle style, const QPalette& palette)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Typography::font(style));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Style::secondaryText(palette).name(QColor::HexArgb)));
    return label;
}

} // namespace

SoundView::SoundView(AppVolumeController& audio, QWidget* parent) : QWidget(parent), audio_(audio)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    scroll->setWidget(content);
    const QPalette& palette = this->palette();

    banner_ = new Card(QString(), 16);
    {
        auto* heading = new QWidget;
        auto* line = new QHBoxLayout(heading);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        const QColor orange = Style::color(Style::NamedColor::orange, palette);
        auto* symbol = new QLabel;
        symbol->setPixmap(Symbols::pixmap(u"exclamationmark.triangle.fill", orange, 16, devicePixelRatioF()));
        auto* text = new QLabel(L10n::tr("Orvalis needs audio access to change app volumes"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(orange.name()));
        line->addWidget(symbol, 0, Qt::AlignTop);
        line->addWidget(text, 1);
        banner_->addContent(heading);
        banner_->addContent(secondaryLabel(
            L10n::tr("It never records. The sound server refused it: allow Orvalis in your desktop's app "
                     "permissions."),
            Typography::TextStyle::body, palette));
        // This system has no settings page to send the user to, so the button stays hidden.
        auto* open = new QPushButton(L10n::tr("Open Settings"));
        open->setVisible(false);
        banner_->addContent(open);
    }
    column->addWidget(banner_);

    // The empty label and the rows container share this card, and showSessions shows exactly one
    // of them.
    auto* list = new Card(L10n::tr("Volume per app"), 16);
    empty_ = secondaryLabel(L10n::tr("No app is using audio right now."), Typography::TextStyle::body, palette);
    list->addContent(empty_);
    auto* rows = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(12);
    list->addContent(rows);
    list->addContent(secondaryLabel(L10n::tr("Up to 150% boost. Nothing is recorded; audio passes straight through."),
                                    Typography::TextStyle::caption, palette));
    column->addWidget(list);
    column->addStretch(1);

    // PreciseTimer keeps ticks close to 2000 ms. Only showEvent starts the timer.
    timer_.setInterval(2000);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { audio_.refresh(); });
    connect(&audio_, &AppVolumeController::sessionsChanged, this, &SoundView::showSessions);
    connect(&audio_, &AppVolumeController::permissionDeniedChanged, this, &SoundView::showPermission);
    // serviceMissingChanged goes to showSessions because it changes the text shown for an empty
    // list.
    connect(&audio_, &AppVolumeController::serviceMissingChanged, this, &SoundView::showSessions);

    // The volume engine starts with the page's first building and runs from then on.
    audio_.start();
    // Draws the current sessions and sets the banner before the page is first shown.
    showSessions();
    showPermission();
}

// Walks the layout, so the list follows the on-screen order. qobject_cast skips any item that is
// not a SoundRow.
QList<SoundRow*> SoundView::rows() const
{
    QList<SoundRow*> ordered;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<SoundRow*>(rowsLayout_->itemAt(i)->widget())) ordered.append(row);
    return ordered;
}

// Reconciles the rows with the controller's list. take removes each matched pid from rowsByPID_,
// so the rows left in it afterwards belong to pids that have gone. Those rows are removed and
// deleted later. Example: with rows for 10 and 20 and sessions now 20 and 30, row 20 is updated,
// row 30 is created and row 10 is deleted.
void SoundView::showSessions()
{
    const QList<AudioAppSession>& sessions = audio_.sessions();
    QHash<qint32, SoundRow*> kept;
    for (const AudioAppSession& session : sessions) {
        SoundRow* row = rowsByPID_.take(session.pid);
        if (row)
            row->setSession(session);
        else
            row = new SoundRow(audio_, session);
        kept.insert(session.pid, row);
    }
    for (SoundRow* gone : std::as_const(rowsByPID_)) {
        rowsLayout_->removeWidget(gone);
        gone->deleteLater();
    }
    rowsByPID_ = kept;
    // The rows in the published order; moving a row keeps its widget (and a slider being dragged).
    for (int i = 0; i < sessions.size(); ++i) {
        // A newly created row is not in the layout yet, so indexOf gives -1 and the row is
        // inserted, which also gives it a parent.
        SoundRow* row = rowsByPID_.value(sessions[i].pid);
        if (rowsLayout_->indexOf(row) != i) {
            rowsLayout_->removeWidget(row);
            rowsLayout_->insertWidget(i, row);
        }
    }
    // Without a sound server there is nothing to list: say so, not that nothing plays.
    empty_->setText(audio_.serviceMissing()
                        ? L10n::tr("No sound server is running, so app volumes can't be changed. They will show "
                                   "here once one starts.")
                        : L10n::tr("No app is using audio right now."));
    // Exactly one of the empty text and the rows container is visible.
    empty_->setVisible(sessions.isEmpty());
    rowsLayout_->parentWidget()->setVisible(!sessions.isEmpty());
}

void SoundView::showPermission()
{
    banner_->setVisible(audio_.permissionDenied());
}

void SoundView::showEvent(QShowEvent* event)
{
    // Refreshes at once so the page is current when shown, instead of waiting for the first tick 2
    // seconds later.
    QWidget::showEvent(event);
    audio_.refresh();
    timer_.start();
}

void SoundView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stopping the timer ends polling while the page is hidden. The engine started in the
    // constructor is not stopped here.
    timer_.stop();
}

} // namespace orvalis

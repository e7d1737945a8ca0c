/*
 * Shows the privileged helper's state and lets the user switch it, through the HelperControls
 * callbacks it holds. status_, error_ and busy_ are the section's state, and rebuild redraws the
 * status label, the error label and the buttons from them, using row to map a status to its title
 * and buttons. A click calls act, which sets busy_, redraws with the buttons disabled, and runs
 * enable or disable off the main thread. The result stores the error and calls refresh, which
 * reads the status again, notifies the helper client and redraws. Becoming the active application
 * also triggers refresh.
 */
#include "app/UI/Settings/SystemProcessesSection.h"

#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Settings/OffMainThread.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalis {
namespace {

// Builds a plain-text, wrapping callout label; tint sets its color where needed.
QLabel* calloutLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Typography::font(Typography::TextStyle::callout));
    return label;
}

// Edits a copy of the palette and sets it back, changing only the color QLabel draws text in.
void tint(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// notRegistered breaks out of the switch to share the final return, which also covers any value
// the switch does not name. requiresApproval lists openLoginItems and disable, but rebuild drops
// openLoginItems, so only Disable appears.
SystemProcessesSection::Row SystemProcessesSection::row(HelperServiceStatus status)
{
    switch (status) {
    case HelperServiceStatus::enabled:
        return {L10n::tr("Enabled"), {Button::disable}};
    case HelperServiceStatus::requiresApproval:
        return {L10n::tr("Waiting for an administrator to approve the helper"),
                {Button::openLoginItems, Button::disable}};
    case HelperServiceStatus::notFound:
        return {L10n::tr("Helper missing from this copy of Orvalis"), {Button::enable}};
    case HelperServiceStatus::notRegistered:
        break;
    }
    return {L10n::tr("Not enabled"), {Button::enable}};
}

SystemProcessesSection::SystemProcessesSection(HelperControls helper,
                                               std::function<void(std::function<void()>)> runOffMain, QWidget* parent)
    : QGroupBox(L10n::tr("Exact figures for system processes"), parent),
      helper_(std::move(helper)),
      runOffMain_(std::move(runOffMain))
{
    setObjectName(QStringLiteral("SystemProcessesSection"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = calloutLabel(L10n::tr("Linux hides the memory and CPU of processes owned by the system unless an "
                                        "administrator approves a helper. It is read-only: it can only report those "
                                        "numbers."),
                               this);
    tint(intro, Style::secondaryText(palette()));
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("helperStatus"));
    statusLabel_->setTextFormat(Qt::PlainText);
    form->addRow(L10n::tr("Status"), statusLabel_);
    layout->addLayout(form);

    // An untrusted copy shows this notice in orange. rebuild also keeps its Enable button
    // disabled, while Disable stays usable.
    if (!helper_.trusted) {
        auto* notice = calloutLabel(L10n::tr("Needs a copy of Orvalis installed by an administrator, in folders only "
                                             "root can change. Without one, anything that can change the app could "
                                             "change what runs as administrator, so the helper stays off."),
                                    this);
        notice->setObjectName(QStringLiteral("untrustedNotice"));
        tint(notice, Style::color(Style::NamedColor::orange, palette()));
        layout->addWidget(notice);
    }
    errorLabel_ = calloutLabel(QString(), this);
    errorLabel_->setObjectName(QStringLiteral("helperError"));
    tint(errorLabel_, Style::color(Style::NamedColor::red, palette()));
    errorLabel_->hide();
    layout->addWidget(errorLabel_);

    // The stretch comes first, so the buttons rebuild appends line up on the right.
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    layout->addLayout(buttons_);

    // Coming back from an authorization prompt or a terminal shows the new state.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refresh();
    });
    // Reads the status directly rather than through refresh, so the helper client is not notified
    // during construction. Without a reader the status stays notFound.
    if (helper_.status) status_ = helper_.status();
    rebuild();
}

void SystemProcessesSection::refresh()
{
    if (helper_.status) status_ = helper_.status();
    if (helper_.statusChanged) helper_.statusChanged();
    rebuild();
}

QString SystemProcessesSection::statusText() const
{
    return statusLabel_->text();
}

// Returns the button now shown for that kind, or null when the current row has none.
QPushButton* SystemProcessesSection::button(Button which) const
{
    for (const auto& [kind, button] : shown_) {
        if (kind == which) return button;
    }
    return nullptr;
}

// Redraws everything from status_, error_ and busy_. The buttons are thrown away and created again
// on every call rather than updated in place.
void SystemProcessesSection::rebuild()
{
    const Row current = row(status_);
    statusLabel_->setText(current.title);
    // An empty error_ hides the label and clears its text.
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(error_.value_or(QString()));

    // A button may be the one whose click got us here, so it goes once its signal is done.
    for (const auto& entry : std::as_const(shown_)) {
        buttons_->removeWidget(entry.second);
        entry.second->hide();
        entry.second->deleteLater();
    }
    shown_.clear();
    for (Button which : current.buttons) {
        // The system's login-items panel exists only on the Mac.
        if (which == Button::openLoginItems) continue;
        auto* button = new QPushButton(which == Button::enable ? L10n::tr("Enable") : L10n::tr("Disable"), this);
        // Every button is disabled while busy_ is set. Enable is also disabled for an untrusted
        // copy.
        button->setEnabled(!busy_ && (which != Button::enable || helper_.trusted));
        connect(button, &QPushButton::clicked, this, [this, which] { act(which); });
        buttons_->addWidget(button);
        shown_.append({which, button});
    }
}

// Ignores a click when the matching callback is empty or a switch is already running. busy_ is set
// and rebuild runs before the work starts, so the buttons are disabled at once. runOffMainThread
// calls the lambda only while the section still exists. The lambda clears busy_ before refresh, so
// the rebuilt buttons are enabled again.
void SystemProcessesSection::act(Button which)
{
    auto action = which == Button::enable ? helper_.enable : helper_.disable;
    if (!action || busy_) return;
    busy_ = true;
    rebuild();
    // Switching the service may wait for the user to authorize it; the window stays live.
    runOffMainThread<std::optional<QString>>(runOffMain_, this, std::move(action), [this](std::optional<QString> error) {
        busy_ = false;
        // A successful switch returns no text, which clears any earlier error.
        error_ = std::move(error);
        refresh();
    });
}

} // namespace orvalis

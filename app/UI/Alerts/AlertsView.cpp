/*
 * Builds the Alerts page, which holds a card of check boxes followed by a Recent card listing the
 * model's alerts. Each box is tied to one settings key and writes and syncs that key as soon as it
 * is toggled. Clear hands the model an empty list. refreshAlerts rebuilds the rows from
 * model.alerts() whenever the model emits alertsChanged, and it switches the empty text, the rows
 * and the Clear button to match.
 */
#include "app/UI/Alerts/AlertsView.h"

#include "app/Core/Alerts/HealthAlert.h"
#include "app/Core/Health/WeeklyReport.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/ScrollingPage.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/ToneLabel.h"
#include "app/UI/Kit/Typography.h"
#include "platform/runtime/Settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalis {
namespace {

using Typography::TextStyle;
using Tone = ToneLabel::Tone;

constexpr int pagePadding = 20;
constexpr int sectionSpacing = 20;
// The layout already puts this much between items, so the spacing added between the sections is
// sectionSpacing minus this, 20 - 8 = 12.
constexpr int headerSpacing = 8;
constexpr qreal iconSize = 22;

ToneLabel* sectionHeader(const QString& text)
{
    return new ToneLabel(text, Typography::font(TextStyle::headline), Tone::secondary);
}

// The icon and time stay at the top, while the title and detail wrap in the middle column, which
// takes all the spare width.
QWidget* alertRow(const HealthAlert& alert)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Machine-wide alerts have no app: they show the system's symbol.
    layout->addWidget(new AppIcon(alert.bundlePath, alert.appName.value_or(AppUsage::systemOwnerKey.toString()), iconSize),
                      0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ToneLabel(alert.title, Typography::font(TextStyle::body, QFont::Medium));
    title->setWordWrap(true);
    auto* detail = new ToneLabel(alert.detail, Typography::font(TextStyle::caption), Tone::secondary);
    detail->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    layout->addWidget(new ToneLabel(Format::shortTime(alert.date), Typography::font(TextStyle::caption), Tone::secondary), 0,
                      Qt::AlignTop);
    return row;
}

} // namespace

// The list order is the order shown on the page. Each alert kind's key comes from defaultsKey,
// while the weekly report uses its own enabledKey.
QList<AlertsView::Switch> AlertsView::switches()
{
    using Kind = HealthAlert::Kind;
    return {
        {L10n::tr("An app keeps a whole CPU core busy for 10 minutes"), defaultsKey(Kind::cpu)},
        {L10n::tr("An app grows by more than 1 GB of memory in an hour"), defaultsKey(Kind::memoryGrowth)},
        {L10n::tr("An app reads or writes over 50 MB/s for 5 minutes"), defaultsKey(Kind::disk)},
        {L10n::tr("An app moves over 20 MB/s of network for 5 minutes"), defaultsKey(Kind::network)},
        {L10n::tr("The system disk has less than 10 GB free"), defaultsKey(Kind::diskSpace)},
        {L10n::tr("Memory pressure turns critical"), defaultsKey(Kind::memoryPressure)},
        {L10n::tr("Send a weekly report on Monday morning"), WeeklyReport::enabledKey},
        {L10n::tr("A Codex plan limit passes 80%"), defaultsKey(Kind::aiPlanLimit)},
    };
}

AlertsView::AlertsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model), settings_(model.settings())
{
    setWindowTitle(L10n::tr("Alerts"));
    // The returned layout is the one every section below is added to, spaced by headerSpacing.
    QVBoxLayout* page = makeScrollingPage(this, pagePadding, headerSpacing);

    page->addWidget(sectionHeader(L10n::tr("Notify me when")));
    auto* switchesCard = new Card(QString(), Style::Size::cardPadding);
    const QFont body = Typography::font(TextStyle::body);
    for (const Switch& entry : switches()) {
        auto* box = new QCheckBox(entry.text);
        box->setFont(body);
        // Absent counts as on; anything but a stored Bool does too.
        box->setChecked(settings_.boolValue(entry.key).value_or(true));
        // The key is copied into the lambda by value, because the Switch list returned by
        // switches() is a temporary that is gone once the loop ends.
        const QString key = entry.key;
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            settings_.setBool(key, on);
            // Syncing straight away writes the choice through before anything else reads the
            // settings.
            settings_.sync();
        });
        switchesCard->addContent(box);
        checkBoxes_.append(box);
    }
    page->addWidget(switchesCard);
    page->addSpacing(sectionSpacing - headerSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(sectionHeader(L10n::tr("Recent")));
    header->addStretch(1);
    clearButton_ = new QPushButton(L10n::tr("Clear"));
    clearButton_->setFlat(true);
    clearButton_->setCursor(Qt::PointingHandCursor);
    clearButton_->setFont(body);
    // The rows are not touched here; they are rebuilt by refreshAlerts, which is connected to
    // alertsChanged below.
    connect(clearButton_, &QPushButton::clicked, this, [this] { model_.setAlerts({}); });
    header->addWidget(clearButton_);
    page->addLayout(header);

    auto* recent = new Card(QString(), Style::Size::cardPadding);
    empty_ = new ToneLabel(L10n::tr("No alerts since Orvalis started."), body, Tone::secondary);
    recent->addContent(empty_);
    // The rows sit in their own widget, so refreshAlerts can hide the whole list through
    // rowsLayout_->parentWidget().
    auto* rowsBox = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(12);
    recent->addContent(rowsBox);
    page->addWidget(recent);
    page->addStretch(1);

    connect(&model_, &AppModel::alertsChanged, this, &AlertsView::refreshAlerts);
    // This first call fills the card from the alerts the model already holds.
    refreshAlerts();
}

void AlertsView::refreshAlerts()
{
    // Each old row is taken out of the layout and hidden at once, and deleteLater leaves its
    // destruction to the event loop.
    for (QWidget* row : std::as_const(rows_)) {
        rowsLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const QList<HealthAlert>& alerts = model_.alerts();
    for (const HealthAlert& alert : alerts) {
        QWidget* row = alertRow(alert);
        rowsLayout_->addWidget(row);
        rows_.append(row);
    }
    // Either the empty text or the row list shows, never both, and Clear appears only while there
    // is something to clear.
    empty_->setVisible(alerts.isEmpty());
    rowsLayout_->parentWidget()->setVisible(!alerts.isEmpty());
    clearButton_->setVisible(!alerts.isEmpty());
}

} // namespace orvalis

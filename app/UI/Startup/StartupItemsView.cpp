/*
 * Builds the Startup Items page from what the model publishes. Each startupItemsChanged signal
 * clears the scrolling content and lays it out again: the introduction card, then one card per
 * section from StartupItemRows. Each row widget carries its item's file path as a property and has
 * a reveal button wired to the environment's reveal function. A removable row also has a Remove
 * button, which goes through askToRemove and the page's QuitConfirmation before the model removes
 * the item.
 */
#include "app/UI/Startup/StartupItemsView.h"

#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/PageParts.h"
#include "app/UI/Kit/PendingQuit.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Startup/StartupItemRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalis {

using Typography::TextStyle;

namespace {

// Lays out one item: the label with its optional Leftover and Running marks above the program
// line, then the schedule, Remove and reveal controls on the right. The object names let tests
// find each part.
QWidget* itemRow(const StartupItemRows::Row& row, const QPalette& palette, StartupItemsView* page,
                 const std::function<void(const QString&)>& reveal)
{
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("item"));
    widget->setProperty("filePath", row.item.filePath);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel* label = PageParts::label(row.item.label, Typography::monospaced(13));
    label->setObjectName(QStringLiteral("label"));
    first->addWidget(label);
    if (row.leftover) {
        QLabel* badge = PageParts::capsule(L10n::tr("Leftover"), Style::color(Style::NamedColor::orange, palette));
        badge->setObjectName(QStringLiteral("leftover"));
        first->addWidget(badge);
    }
    if (row.running) {
        QLabel* running = PageParts::label(L10n::tr("Running"), Typography::font(TextStyle::caption));
        running->setObjectName(QStringLiteral("running"));
        PageParts::setTextColor(running, Style::color(Style::NamedColor::green, palette));
        first->addWidget(running);
    }
    first->addStretch();
    lines->addLayout(first);
    QLabel* program = PageParts::middleElidedLabel(row.program, Typography::font(TextStyle::caption));
    program->setObjectName(QStringLiteral("program"));
    PageParts::setTextColor(program, Style::secondaryText(palette));
    lines->addWidget(program);
    // Stretch factor 1 gives the text column all the spare width, which pushes the schedule and
    // the buttons to the right edge.
    layout->addLayout(lines, 1);

    if (!row.schedule.isEmpty()) {
        QLabel* schedule = PageParts::secondaryLabel(row.schedule, TextStyle::caption);
        schedule->setObjectName(QStringLiteral("schedule"));
        layout->addWidget(schedule);
    }
    if (row.removable) {
        QPushButton* remove = PageParts::button(L10n::tr("Remove…"));
        remove->setObjectName(QStringLiteral("remove"));
        QPalette tinted = remove->palette();
        tinted.setColor(QPalette::ButtonText, Style::color(Style::NamedColor::orange, palette));
        remove->setPalette(tinted);
        // The item is copied into the lambda because the Row belongs to the list rebuild iterates
        // over, and that list is gone once rebuild returns.
        const StartupItem item = row.item;
        // The page is the context object of the connection, so clicks stop reaching askToRemove
        // once the page is destroyed.
        QObject::connect(remove, &QPushButton::clicked, page, [page, item] { page->askToRemove(item); });
        layout->addWidget(remove);
    }
    QPushButton* show = PageParts::button(L10n::tr("Show in File Manager"));
    show->setObjectName(QStringLiteral("reveal"));
    // The path is copied for the same reason as the item above: the Row does not outlive rebuild.
    const QString path = row.item.filePath;
    QObject::connect(show, &QPushButton::clicked, page, [reveal, path] {
        // An empty reveal function, as in the default Environment, makes the button do nothing.
        if (reveal) reveal(path);
    });
    layout->addWidget(show);
    return widget;
}

} // namespace

// Delegates with an empty Environment, so the reveal buttons of a page built this way are inert.
StartupItemsView::StartupItemsView(AppModel& model, QWidget* parent) : StartupItemsView(model, Environment{}, parent) {}

StartupItemsView::StartupItemsView(AppModel& model, Environment environment, QWidget* parent)
    : QWidget(parent), model_(model), env_(std::move(environment))
{
    setObjectName(QStringLiteral("startupPage"));
    content_ = PageParts::scrollingPage(this);
    // The confirmation is created before the first rebuild, since every Remove button hands its
    // request to it.
    confirmation_ = new QuitConfirmation(this);
    // The page holds no copy of the items. Every rebuild reads model_.startupItems() again, and
    // this connection is what keeps the page current after the first build.
    connect(&model_, &AppModel::startupItemsChanged, this, &StartupItemsView::rebuild);
    rebuild();
}

StartupItemsView::~StartupItemsView() = default;

QWidget* StartupItemsView::introduction()
{
    auto* card = new Card(QString(), 16);
    card->setObjectName(QStringLiteral("introduction"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QLabel* text = PageParts::secondaryLabel(
        L10n::tr("Background programs that start with your desktop session. Leftovers point to programs that no "
                 "longer exist, usually from apps you already removed."),
        TextStyle::body, true);
    row->addWidget(text, 1, Qt::AlignTop);
    QPushButton* rescan = PageParts::button(L10n::tr("Rescan"));
    rescan->setObjectName(QStringLiteral("rescan"));
    rescan->setIcon(QIcon(PageParts::symbolPixmap(QStringLiteral("arrow.clockwise"), Style::primaryText(palette()), 14,
                                                  devicePixelRatioF())));
    // The button only asks the model. The page changes when startupItemsChanged arrives, not as
    // part of this click.
    connect(rescan, &QPushButton::clicked, this, [this] { model_.rescanStartupItems(); });
    row->addWidget(rescan, 0, Qt::AlignTop);
    card->contentLayout()->addLayout(row);
    return card;
}

void StartupItemsView::rebuild()
{
    // Everything is laid out anew on each change. Clearing first keeps the old cards from piling
    // up above the new ones.
    PageParts::clear(content_);
    content_->addWidget(introduction());
    for (const StartupItemRows::Section& section : StartupItemRows::sections(model_.startupItems())) {
        auto* card = new Card(section.header, 16);
        // The object name is "section-" followed by the scope's raw value, so each section card
        // can be found by its scope.
        card->setObjectName(QStringLiteral("section-") + rawValue(section.scope));
        for (const StartupItemRows::Row& row : section.rows) card->addContent(itemRow(row, palette(), this, env_.reveal));
        content_->addWidget(card);
    }
    // The closing stretch keeps the cards at the top when they are shorter than the page.
    content_->addStretch();
}

void StartupItemsView::askToRemove(const StartupItem& item)
{
    // A QPointer, because the confirmation may be answered after the page is gone. The callback
    // then does nothing instead of using model_ through a destroyed page.
    const QPointer<StartupItemsView> self(this);
    confirmation_->request(PendingQuit::confirming(StartupItemRows::removeTitle(item),
                                                   StartupItemRows::removeMessage(item), L10n::tr("Move to Trash"),
                                                   [self, item] {
                                                       // The item was captured by value, so the item
                                                       // removed is the one named in the alert, even if the
                                                       // list was rebuilt in the meantime.
                                                       if (self) self->model_.remove(item);
                                                   }));
}

} // namespace orvalis

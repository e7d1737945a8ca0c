/*
 * Builds the storage page once from fixed widgets, then redraws it from the scanner's state. Every
 * scanner signal lands in scheduleRefresh, which queues a single refresh that updates the tiles,
 * buttons, progress and feedback and then rebuilds the category cards. Cards talk back only
 * through the callbacks of a StorageCardContext, which change the scanner's selection or the
 * page's expanded set, or open a confirmation. confirm keeps one PendingCleanup and one modal box
 * at a time, and answered passes the items to the scanner only for the box still current and only
 * on its destructive button. Showing the page scans unless a recent result exists, and hiding it
 * cancels.
 */
#include "app/UI/Storage/StorageView.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/Model/StorageScanner.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Storage/RelativeDate.h"
#include "app/UI/Storage/StorageCategoryCard.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace orvalis {
namespace {

using Typography::TextStyle;

// Sends ShowItems to the session bus's file manager service with the item as a one-element list of
// file URLs and an empty string as the second argument. The call is asynchronous and its pending
// reply is dropped, so nothing here learns whether a file manager answered.
void revealInFileManager(const QByteArray& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // QFile::decodeName turns the raw path bytes into a QString. toEncoded percent-encodes the
    // URL, so reading it back as Latin-1 loses nothing.
    call << QStringList{QString::fromLatin1(QUrl::fromLocalFile(QFile::decodeName(path)).toEncoded())} << QString();
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace

// reveal starts as the D-Bus call and can be replaced from outside. The signals go to
// scheduleRefresh rather than refresh, so a burst of them costs one redraw. The direct refresh at
// the end fills the page before any signal arrives.
StorageView::StorageView(StorageScanner& scanner, const Clock& clock, QWidget* parent)
    : QWidget(parent), reveal(revealInFileManager), scanner_(scanner), clock_(clock)
{
    buildFixedParts();
    for (auto signal : {&StorageScanner::resultChanged, &StorageScanner::isScanningChanged,
                        &StorageScanner::progressChanged, &StorageScanner::stepChanged, &StorageScanner::workingChanged,
                        &StorageScanner::selectionChanged, &StorageScanner::feedbackChanged,
                        &StorageScanner::freedTotalChanged})
        connect(&scanner_, signal, this, &StorageView::scheduleRefresh);
    refresh();
}

// A confirmation still open is closed with the page. box_ is a QPointer, so a box that was already
// deleted reads as null here.
StorageView::~StorageView()
{
    if (box_) box_->close();
}

// Creates everything that lasts across refreshes: three tiles, the controls row, the progress
// card, the feedback line, the empty card and the sections container. Only the container's
// children are rebuilt later.
void StorageView::buildFixedParts()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(16);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(14);
    safeTile_ = new StatTile({}, content);
    selectedTile_ = new StatTile({}, content);
    freedTile_ = new StatTile({}, content);
    for (StatTile* tile : {safeTile_, selectedTile_, freedTile_}) tiles->addWidget(tile, 1);
    column_->addLayout(tiles);

    auto* controls = new QHBoxLayout;
    scannedLabel_ = plainLabel({}, TextStyle::callout, Style::secondaryText(palette()), content);
    controls->addWidget(scannedLabel_);
    controls->addStretch();
    rescanButton_ = new QPushButton(L10n::tr("Rescan"), content);
    rescanButton_->setIcon(QIcon(Symbols::pixmap(u"arrow.clockwise", Style::primaryText(palette()), 14, devicePixelRatioF())));
    // Rescan always asks for every storage kind, not only those with findings.
    connect(rescanButton_, &QPushButton::clicked, this, [this] { scanner_.scan(allCases<StorageKind>()); });
    freeButton_ = new QPushButton(content);
    freeButton_->setDefault(true);
    // Free confirms the current selection, the same list the Selected tile counts.
    connect(freeButton_, &QPushButton::clicked, this, [this] { confirm(selectedItems()); });
    controls->addWidget(rescanButton_);
    controls->addWidget(freeButton_);
    column_->addLayout(controls);

    progressCard_ = new Card({}, 16, content);
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(12);
    progressBar_ = new QProgressBar(progressCard_);
    // The bar runs from 0 to 1000 so that refresh can scale the scanner's fraction by 1000. For
    // example, 0.25 becomes 250.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    auto* stop = new QPushButton(L10n::tr("Stop"), progressCard_);
    connect(stop, &QPushButton::clicked, this, [this] { scanner_.cancel(); });
    progressRow->addWidget(progressBar_, 1);
    progressRow->addWidget(stop);
    progressCard_->contentLayout()->addLayout(progressRow);
    stepLabel_ = plainLabel({}, TextStyle::callout, Style::secondaryText(palette()), progressCard_);
    progressCard_->addContent(stepLabel_);
    // The folder-access hint of systems that guard the Trash and Downloads has no Linux
    // counterpart, so it is not shown here.
    column_->addWidget(progressCard_);

    feedbackLabel_ = plainLabel({}, TextStyle::body, Style::color(Style::NamedColor::green, palette()), content);
    // It may go on to name a file it left where it was, and why.
    feedbackLabel_->setWordWrap(true);
    column_->addWidget(feedbackLabel_);

    emptyCard_ = new Card({}, 16, content);
    auto* emptyBody = new QWidget(emptyCard_);
    auto* emptyColumn = new QVBoxLayout(emptyBody);
    emptyColumn->setContentsMargins(30, 30, 30, 30);
    emptyColumn->setSpacing(8);
    auto* sparkles = new QLabel(emptyBody);
    sparkles->setPixmap(Symbols::pixmap(u"sparkles", Style::secondaryText(palette()), 34, devicePixelRatioF()));
    QLabel* emptyTitle = plainLabel(L10n::tr("Nothing to clean"), TextStyle::headline, Style::primaryText(palette()), emptyBody);
    QLabel* emptyText = plainLabel(L10n::tr("No build caches, package caches or old downloads worth removing."),
                                    TextStyle::body, Style::secondaryText(palette()), emptyBody);
    for (QLabel* label : {sparkles, emptyTitle, emptyText}) emptyColumn->addWidget(label, 0, Qt::AlignHCenter);
    emptyCard_->addContent(emptyBody);
    column_->addWidget(emptyCard_);

    sections_ = new QWidget(content);
    column_->addWidget(sections_);
    // The layout installs itself on sections_ through its parent argument and is reached again
    // through layout().
    new QVBoxLayout(sections_);
    sections_->layout()->setContentsMargins(0, 0, 0, 0);
    sections_->layout()->setSpacing(16);
    // The stretch keeps the cards at the top when they are shorter than the viewport.
    column_->addStretch();
}

QList<StorageItem> StorageView::selectedItems() const
{
    QList<StorageItem> chosen;
    // With no result there is nothing to choose from, so the list is empty.
    if (!scanner_.result()) return chosen;
    for (const StorageCategory& category : scanner_.result()->categories)
        for (const StorageItem& item : category.items)
            if (scanner_.selection().contains(item.id)) chosen << item;
    return chosen;
}

qint64 StorageView::selectedBytes() const
{
    qint64 total = 0;
    // Walks selectedItems again, so the byte total covers exactly the items the Selected tile
    // counts.
    for (const StorageItem& item : selectedItems()) total = saturatingAdd(int64_t{total}, int64_t{item.bytes});
    return total;
}

void StorageView::scheduleRefresh()
{
    // Widgets of the page may be the ones whose click changed the scanner; they are replaced
    // only after their signal has returned.
    if (refreshQueued_) return;
    // refresh clears this flag first, so a signal raised during a refresh queues one more.
    refreshQueued_ = true;
    // The queued call runs after the current event has returned. It is bound to this view, so it
    // does not run once the view has been destroyed.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void StorageView::refresh()
{
    refreshQueued_ = false;
    const std::optional<StorageScanResult>& result = scanner_.result();
    // Busy means a scan is running or any kind is being cleaned. Either one disables both Rescan
    // and Free.
    const bool busy = scanner_.isScanning() || !scanner_.working().isEmpty();
    const QList<StorageItem> chosen = selectedItems();
    const qint64 chosenBytes = selectedBytes();
    const std::optional<qint64> reclaimable = scanner_.reclaimableBytes();

    // Before the scanner can say what is reclaimable, the tile shows an em dash instead of a size.
    safeTile_->setContent({L10n::tr("Safe to remove"), reclaimable ? Format::bytes(double(*reclaimable)) : QStringLiteral("—"),
                           L10n::tr("rebuildable caches"), Style::color(Style::NamedColor::mint, palette())});
    selectedTile_->setContent({L10n::tr("Selected"), Format::bytes(double(chosenBytes)),
                               L10n::plural(chosen.size(), "%lld item", "%lld items"), Style::primaryText(palette())});
    freedTile_->setContent({L10n::tr("Freed with Orvalis"), Format::bytes(double(scanner_.freedTotal())), L10n::tr("all time"),
                            Style::primaryText(palette())});
    scannedLabel_->setVisible(result.has_value());
    if (result) scannedLabel_->setText(L10n::format("Scanned %@", relativeDate(result->date, clock_.now())));
    rescanButton_->setEnabled(!busy);
    freeButton_->setText(L10n::format("Free %@", Format::bytes(double(chosenBytes))));
    freeButton_->setEnabled(!busy && !chosen.isEmpty());

    progressCard_->setVisible(scanner_.isScanning());
    progressBar_->setValue(integerOr<int>(scanner_.progress() * 1000, 0));
    // Before the scanner names a step, a generic "Scanning…" is shown.
    stepLabel_->setText(scanner_.step().isEmpty() ? L10n::tr("Scanning…") : L10n::format("Measuring %@…", scanner_.step()));
    feedbackLabel_->setVisible(scanner_.feedback().has_value());
    if (scanner_.feedback()) feedbackLabel_->setText(QStringLiteral("✓ ") + *scanner_.feedback());
    // Shown only for a finished scan with no categories. With no result at all, or while a scan
    // runs, it stays hidden.
    emptyCard_->setVisible(result && result->categories.isEmpty() && !scanner_.isScanning());
    rebuildSections();
}

void StorageView::rebuildSections()
{
    QLayout* layout = sections_->layout();
    // Deletes the previous cards. This runs only through refresh, which scheduleRefresh defers, so
    // a card whose click started the change is not deleted inside its own handler.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<StorageScanResult>& result = scanner_.result();
    if (!result) return;
    // Groups follow allCases order, and each category keeps its result order within its group. A
    // group with no categories gets no heading.
    for (StorageGroup group : allCases<StorageGroup>()) {
        QList<StorageCategory> categories;
        for (const StorageCategory& category : result->categories)
            if (orvalis::group(category.kind) == group) categories << category;
        if (categories.isEmpty()) continue;
        auto* section = new QWidget(sections_);
        auto* sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 4, 0, 0);
        sectionLayout->setSpacing(12);
        QLabel* heading = plainLabel(title(group), TextStyle::title3, Style::primaryText(palette()), section);
        heading->setFont(Typography::font(TextStyle::title3, QFont::DemiBold));
        sectionLayout->addWidget(heading);
        for (const StorageCategory& category : categories) {
            // Each card gets a snapshot of the selection and state. It changes them only through
            // these callbacks, and the page then builds it anew.
            StorageCardContext context;
            context.selection = scanner_.selection();
            context.working = scanner_.working().contains(category.kind);
            context.expanded = expanded_.contains(category.kind);
            context.now = clock_.now();
            context.select = [this](const QSet<QString>& selection) { scanner_.setSelection(selection); };
            // The open or closed state lives in the page, keyed by kind, so it survives the card
            // being rebuilt on every refresh.
            context.setExpanded = [this, kind = category.kind](bool open) {
                if (open) expanded_.insert(kind);
                else expanded_.remove(kind);
                scheduleRefresh();
            };
            context.confirm = [this](const QList<StorageItem>& items) { confirm(items); };
            // reveal is read when the card calls, not when the card is built. If it has been
            // cleared, the call does nothing.
            context.reveal = [this](const QByteArray& path) {
                if (reveal) reveal(path);
            };
            sectionLayout->addWidget(new StorageCategoryCard(category, context, section));
        }
        layout->addWidget(section);
    }
}

void StorageView::confirm(QList<StorageItem> items)
{
    // Without a result, or with nothing chosen, no box is opened.
    if (!scanner_.result() || items.isEmpty()) return;
    // Only one confirmation is open at a time. The old box is closed before pending_ is replaced.
    if (box_) box_->close();
    pending_ = PendingCleanup::make(std::move(items), *scanner_.result());
    auto* box = new QMessageBox(this);
    // The box deletes itself once closed, and box_ then reads as null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, and the answer arrives later through finished.
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(pending_->title());
    box->setInformativeText(pending_->message(scanner_.places()));
    QPushButton* cancel = box->addButton(L10n::tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* destroy = box->addButton(pending_->button(), QMessageBox::DestructiveRole);
    // Cancel is both the default and the escape button, so pressing Enter or Esc never runs the
    // clean-up.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Confirmed only when the destructive button was the one clicked. Any other way of closing
    // counts as a no.
    connect(box, &QMessageBox::finished, this, [this, box, destroy] { answered(box, box->clickedButton() == destroy); });
    box_ = box;
    box->open();
}

void StorageView::answered(QMessageBox* box, bool confirmed)
{
    // Ignores a box that a newer confirm has replaced, and a cleanup that has already been
    // answered.
    if (box != box_ || !pending_) return;
    box_ = nullptr;
    // pending_ is emptied before clean runs, so a refresh or new confirm triggered by the scanner
    // sees no pending cleanup.
    const PendingCleanup answeredCleanup = *std::exchange(pending_, std::nullopt);
    // Passes the items and actions captured when the box opened, not whatever the current result
    // holds.
    if (confirmed) scanner_.clean(answeredCleanup.items, answeredCleanup.confirmedActions());
}

void StorageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const std::optional<StorageScanResult>& result = scanner_.result();
    // For example, a result 120 s old shows as it is, while one 300 s or older, or no result at
    // all, starts a full scan.
    if (result && clock_.now().timeIntervalSince(result->date) < rescanAfterSeconds) return;
    scanner_.scan(allCases<StorageKind>());
}

void StorageView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Leaving the page cancels the scanner's running scan.
    scanner_.cancel();
}

} // namespace orvalis

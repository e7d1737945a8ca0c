/*
 * Draws one storage category as a card. The top row holds a checkbox for all of the category's
 * items, a glyph, the title with a safety badge, the explanation and an optional note. The right
 * side shows the total size and, below it, a spinner while work runs or the category's action
 * button. With two or more items, a disclosure can list each item as a row with its own checkbox.
 * The widgets keep no state of their own: they read the StorageCardContext's selection, expanded
 * and working values when the card is built, and they report clicks through the context's select,
 * confirm, setExpanded and reveal callbacks.
 */
#include "app/UI/Storage/StorageCategoryCard.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Storage/RelativeDate.h"
#include "app/UI/Storage/StorageCheckbox.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvalis {
namespace {

using Typography::TextStyle;

// Maps safety to the badge color. Gray answers for any value outside the three cases.
Style::NamedColor safetyColor(StorageSafety safety)
{
    switch (safety) {
    case StorageSafety::safe: return Style::NamedColor::green;
    case StorageSafety::checkFirst: return Style::NamedColor::orange;
    case StorageSafety::keep: return Style::NamedColor::red;
    }
    return Style::NamedColor::gray;
}

// A one-line label that elides in the middle, so both ends of a long path stay readable.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(40);
        // The ignored horizontal policy lets layouts make the label narrower than its text, which
        // is what makes the elision in resizeEvent happen at all.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The tooltip always keeps the full text, however much of it the label cuts.
        setToolTip(full_);
        setText(full_);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The text is elided again from full_ on every resize, never from the text shown, so
        // widening the label brings back characters that were cut before.
        setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
        QLabel::resizeEvent(event);
    }

private:
    QString full_;
};

QLabel* safetyBadge(StorageSafety safety, QWidget* parent)
{
    const QColor color = Style::color(safetyColor(safety), parent->palette());
    auto* badge = plainLabel(label(safety), TextStyle::caption, color, parent);
    QFont font = Typography::font(TextStyle::caption, QFont::Medium);
    badge->setFont(font);
    // The background is the badge's own color at 14% opacity, so each safety level gets a matching
    // tint behind its text.
    const QColor fill = Style::withOpacity(color, 0.14);
    badge->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); border-radius: 8px; padding: 2px 7px; }")
                             .arg(fill.red())
                             .arg(fill.green())
                             .arg(fill.blue())
                             .arg(fill.alphaF()));
    return badge;
}

QStringList idsOf(const QList<StorageItem>& items)
{
    QStringList ids;
    for (const StorageItem& item : items) ids << item.id;
    return ids;
}

QWidget* itemRow(const StorageItem& item, const StorageCardContext& context, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(10);
    auto* checkbox = new StorageCheckbox({item.id}, context.selection, item.title, row);
    // The click does not change the checkbox itself. The new selection is worked out from the
    // selection the card was built with and handed to context.select.
    QObject::connect(checkbox, &QToolButton::clicked, row, [context, ids = checkbox->ids()] {
        context.select(toggledSelection(ids, context.selection));
    });
    layout->addWidget(checkbox);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new ElidedLabel(item.title, row));
    QStringList second;
    if (item.detail) second << *item.detail;
    // The date is phrased against context.now, the time the card was built with, not the clock at
    // paint time. For example: "Last changed yesterday".
    if (item.date) second << L10n::format("Last changed %@", relativeDate(*item.date, context.now));
    if (!second.isEmpty()) {
        // The detail and the date share one line, joined with " · ", and are elided in the middle
        // like the title.
        auto* detail = new ElidedLabel(second.join(QStringLiteral(" · ")), row);
        detail->setFont(Typography::font(TextStyle::caption));
        QPalette palette = detail->palette();
        palette.setColor(QPalette::WindowText, Style::secondaryText(palette));
        detail->setPalette(palette);
        texts->addWidget(detail);
    }
    layout->addLayout(texts, 1);
    layout->addWidget(plainLabel(Format::bytes(double(item.bytes)), TextStyle::callout, Style::secondaryText(row->palette()), row));
    // The reveal button appears only for an item with exactly one URL; items with none or several
    // get no reveal button.
    if (item.urls.size() == 1) {
        auto* reveal = new QToolButton(row);
        reveal->setAutoRaise(true);
        reveal->setIcon(QIcon(Symbols::pixmap(u"magnifyingglass", Style::secondaryText(row->palette()), 14, row->devicePixelRatioF())));
        reveal->setToolTip(L10n::tr("Show in File Manager"));
        reveal->setAccessibleName(reveal->toolTip());
        // The path is copied into the lambda. A context without a reveal callback leaves the
        // button inert.
        QObject::connect(reveal, &QToolButton::clicked, row, [context, path = item.urls.constFirst().path] {
            if (context.reveal) context.reveal(path);
        });
        layout->addWidget(reveal);
    }
    return row;
}

} // namespace

// Plain text format, so titles and paths containing '<' or '&' are shown as they are, not read as
// rich text.
QLabel* plainLabel(const QString& text, TextStyle style, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString actionTitle(const StorageCategory& category)
{
    switch (category.action.type) {
    case StorageAction::Type::trash: return L10n::tr("Move to Trash…");
    case StorageAction::Type::emptyTrash: return L10n::tr("Empty Trash…");
    case StorageAction::Type::command:
        // Docker's command reads "Prune…"; every other command reads "Clean Up…".
        return category.kind == StorageKind::docker ? L10n::tr("Prune…") : L10n::tr("Clean Up…");
    }
    // Any value outside the three cases gets an empty title.
    return {};
}

StorageCategoryCard::StorageCategoryCard(const StorageCategory& category, const StorageCardContext& context,
                                         QWidget* parent)
    : Card({}, 16, parent)
{
    setObjectName(QStringLiteral("category-") + rawValue(category.kind));
    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignTop);

    // The category checkbox covers every item id in the category, so one click toggles them all
    // together.
    const QStringList ids = idsOf(category.items);
    auto* checkbox = new StorageCheckbox(ids, context.selection, title(category.kind), top);
    connect(checkbox, &QToolButton::clicked, this, [context, ids] { context.select(toggledSelection(ids, context.selection)); });
    auto* checkboxColumn = new QVBoxLayout;
    checkboxColumn->setContentsMargins(0, 5, 0, 0);
    checkboxColumn->addWidget(checkbox);
    checkboxColumn->addStretch();
    row->addLayout(checkboxColumn);
    auto* glyphColumn = new QVBoxLayout;
    glyphColumn->addWidget(new Glyph(symbol(category.kind), Style::namedColor(colorName(category.kind), palette()), 28, top));
    glyphColumn->addStretch();
    row->addLayout(glyphColumn);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(plainLabel(title(category.kind), TextStyle::headline, Style::primaryText(palette()), top));
    heading->addWidget(safetyBadge(safety(category.kind), top));
    heading->addStretch();
    texts->addLayout(heading);
    QLabel* explanationLabel = plainLabel(explanation(category.kind), TextStyle::callout, Style::secondaryText(palette()), top);
    explanationLabel->setWordWrap(true);
    texts->addWidget(explanationLabel);
    if (category.note) {
        QLabel* note = plainLabel(*category.note, TextStyle::caption, Style::color(Style::NamedColor::orange, palette()), top);
        note->setWordWrap(true);
        texts->addWidget(note);
    }
    row->addLayout(texts, 1);
    row->addSpacing(12);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(8);
    QLabel* size = plainLabel(Format::bytes(double(category.bytes)), TextStyle::body, Style::primaryText(palette()), top);
    size->setFont(Typography::font(18, QFont::DemiBold));
    size->setAlignment(Qt::AlignRight);
    trailing->addWidget(size, 0, Qt::AlignRight);
    // While work runs, a spinner replaces the action button; a range of 0 to 0 makes QProgressBar
    // show a busy indicator. A category with no items gets neither.
    if (context.working) {
        auto* spinner = new QProgressBar(top);
        spinner->setRange(0, 0);
        spinner->setMaximumWidth(60);
        spinner->setTextVisible(false);
        trailing->addWidget(spinner, 0, Qt::AlignRight);
    } else if (!category.items.isEmpty()) {
        auto* action = new QPushButton(actionTitle(category), top);
        action->setObjectName(QStringLiteral("action"));
        // The button acts only on the items of this category that were selected when the card was
        // built. With none selected, it is disabled.
        QList<StorageItem> chosen;
        for (const StorageItem& item : category.items)
            if (context.selection.contains(item.id)) chosen << item;
        action->setEnabled(!chosen.isEmpty());
        // chosen is copied into the lambda, so a later change of selection reaches this button
        // only through a newly built card.
        connect(action, &QPushButton::clicked, this, [context, chosen] { context.confirm(chosen); });
        trailing->addWidget(action, 0, Qt::AlignRight);
    }
    trailing->addStretch();
    row->addLayout(trailing);
    addContent(top);

    // A category with a single item gets no list, since the category checkbox already covers that
    // item.
    if (category.items.size() >= 2) {
        auto* disclosure = new QToolButton(this);
        disclosure->setObjectName(QStringLiteral("disclosure"));
        disclosure->setAutoRaise(true);
        disclosure->setCheckable(true);
        // The checked state and the arrow both follow context.expanded. Toggling only reports
        // through setExpanded; the item rows exist only when the card was built expanded.
        disclosure->setChecked(context.expanded);
        disclosure->setArrowType(context.expanded ? Qt::DownArrow : Qt::RightArrow);
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setText(L10n::plural(category.items.size(), "%lld item", "%lld items"));
        disclosure->setFont(Typography::font(TextStyle::callout));
        connect(disclosure, &QToolButton::toggled, this, [context](bool open) { context.setExpanded(open); });
        auto* list = new QWidget(this);
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(30, 0, 0, 0);
        listLayout->setSpacing(0);
        listLayout->addWidget(disclosure, 0, Qt::AlignLeft);
        if (context.expanded) {
            for (const StorageItem& item : category.items) {
                auto* divider = new QFrame(list);
                divider->setFrameShape(QFrame::HLine);
                divider->setFrameShadow(QFrame::Plain);
                listLayout->addWidget(divider);
                listLayout->addWidget(itemRow(item, context, list));
            }
        }
        addContent(list);
    }

    // While work runs, the whole card is dimmed to 60% opacity.
    if (context.working) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.6);
        setGraphicsEffect(dim);
    }
}

} // namespace orvalis

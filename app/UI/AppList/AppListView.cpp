#include "app/UI/AppList/AppListView.h"

#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/AppList/AppListDelegate.h"
#include "app/UI/AppList/AppListTree.h"
#include "app/UI/AppList/AppListing.h"
#include "app/UI/AppList/CountsLabel.h"
#include "app/UI/Kit/PendingQuit.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Texts/PageTexts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTreeView>
#include <QVBoxLayout>

namespace orvalis {
namespace {

using Typography::TextStyle;

constexpr int searchWidth = 240;
constexpr int metricHeadingWidth = 110;

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Names and paths come from the machine; they are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}

// The hairline under the column headings.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Style::separator(palette()));
    }
};

// Holds the counts label at exactly the box's size. A label of fixed size asks nothing of the
// layouts around it when its text changes: a longer or shorter text never lays out the list,
// the card and the page around it anew. The box follows the row and measures as the label does.
class CountsBox final : public QWidget {
public:
    explicit CountsBox(QWidget* parent) : QWidget(parent), label_(new CountsLabel(this)) {}

    CountsLabel* label() const { return label_; }
    QSize sizeHint() const override { return label_->sizeHint(); }
    QSize minimumSizeHint() const override { return label_->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { label_->setFixedSize(size()); }

private:
    CountsLabel* label_;
};

} // namespace

AppListView::AppListView(AppModel& model, Metric metric, std::optional<int> limit, QWidget* parent)
    : QWidget(parent), model_(&model), list_(new AppListModel(metric, limit, this)),
      confirmation_(new QuitConfirmation(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(0, 0, 0, 8);
    // The counts change on nearly every pass; their box takes the row's free width.
    auto* summaryBox = new CountsBox(this);
    summary_ = summaryBox->label();
    summary_->setFont(Typography::font(TextStyle::caption));
    summaryRow->addWidget(summaryBox, 1);
    if (!limit) {
        search_ = new QLineEdit(this);
        search_->setPlaceholderText(L10n::tr("Search apps and processes"));
        search_->setAccessibleName(search_->placeholderText());
        // The window's Ctrl+F finds it by this name.
        search_->setObjectName(QStringLiteral("appSearch"));
        search_->setFixedWidth(searchWidth);
        search_->setClearButtonEnabled(true);
        connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
            list_->setSearch(text);
            updateHeight();
        });
        summaryRow->addWidget(search_);
    }
    column->addLayout(summaryRow);

    auto* headings = new QHBoxLayout;
    headings->setContentsMargins(8, 0, 8, 4);
    const QFont headingFont = Typography::font(TextStyle::caption, QFont::Medium);
    auto* appHeading = plainLabel(L10n::tr("App"), headingFont, this);
    headings->addWidget(appHeading, 1);
    auto* metricHeading = plainLabel(title(metric), headingFont, this);
    secondaryLabels_ = {summary_, appHeading, metricHeading};
    metricHeading->setFixedWidth(metricHeadingWidth);
    metricHeading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headings->addWidget(metricHeading);
    column->addLayout(headings);
    column->addWidget(new Divider(this));

    tree_ = new AppListTree(this);
    tree_->setModel(list_);
    delegate_ = new AppListDelegate(tree_);
    tree_->setItemDelegate(delegate_);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->viewport()->setAutoFillBackground(false);
    tree_->setAutoFillBackground(false);
    tree_->setAttribute(Qt::WA_TranslucentBackground);
    tree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(tree_, &QTreeView::clicked, this, &AppListView::activate);
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = tree_->indexAt(point);
        if (!index.isValid()) return;
        if (const auto menu = contextMenu(index.row()); menu && !menu->isEmpty())
            menu->exec(tree_->viewport()->mapToGlobal(point));
    });
    column->addWidget(tree_);
    // Extra height goes below the rows, never between the headings.
    column->addStretch(1);

    connect(&model, &AppModel::snapshotChanged, this, &AppListView::refresh);
    recolor();
    refresh();
}

AppListView::~AppListView() = default;

void AppListView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolor();
    // The next pass words the counts in the new language.
    if (event->type() == QEvent::LanguageChange) summaryCounts_.reset();
}

void AppListView::setBarMetric(Metric page)
{
    delegate_->setBarMetric(page);
    tree_->viewport()->update();
}

void AppListView::recolor()
{
    for (QLabel* label : std::as_const(secondaryLabels_)) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, Style::secondaryText(palette()));
        label->setPalette(colours);
    }
}

void AppListView::refresh()
{
    if (!model_) return;
    const QList<AppUsage>& apps = model_->snapshot().apps;
    // The counts seldom change between two passes; their text is made only when they do.
    const AppListing::Counts counts = AppListing::counts(apps);
    if (counts != summaryCounts_) {
        summaryText_ = AppListing::summary(counts);
        summaryCounts_ = counts;
    }
    summary_->setText(summaryText_);
    list_->setApps(apps, model_->appFigures(list_->metric()));
    updateHeight();
}

void AppListView::updateHeight()
{
    // Counted by kind, so the font metrics are asked three times rather than once per row.
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < list_->rowCount(); ++i) ++counts[int(list_->row(i).kind)];
    int height = 0;
    for (const auto kind : {AppListModel::Kind::app, AppListModel::Kind::process, AppListModel::Kind::more})
        height += counts[int(kind)] * AppListDelegate::height(kind);
    if (tree_->height() != height) tree_->setFixedHeight(height);
}

void AppListView::activate(const QModelIndex& index)
{
    if (!index.isValid() || list_->row(index.row()).kind != AppListModel::Kind::app) return;
    list_->toggle(list_->row(index.row()).appId);
    updateHeight();
}

std::unique_ptr<QMenu> AppListView::contextMenu(int row)
{
    if (row < 0 || row >= list_->rowCount() || !model_) return nullptr;
    const AppListModel::Row& entry = list_->row(row);
    const AppUsage app = list_->appOf(entry);
    auto menu = std::make_unique<QMenu>(this);
    switch (entry.kind) {
    case AppListModel::Kind::app:
        if (!app.isSystem()) {
            // Menu texts carry the name as an argument and are shown without mnemonics.
            menu->addAction(PageTexts::quitMenuTitle(app, false).replace(u'&', QStringLiteral("&&")), this,
                            [this, app] { confirmQuit(app, false); });
            menu->addAction(PageTexts::quitMenuTitle(app, true).replace(u'&', QStringLiteral("&&")), this,
                            [this, app] { confirmQuit(app, true); });
        }
        if (app.bundlePath) {
            menu->addSeparator();
            menu->addAction(L10n::tr("Show in File Manager"), this, [this, path = *app.bundlePath] {
                if (model_) model_->reveal(path);
            });
        }
        break;
    case AppListModel::Kind::process: {
        const ProcessUsage process = app.processes[entry.process];
        // Who the process is now, while the user looks at it: the confirmation acts on this one.
        const ProcessIdentity identity = model_->identity(process.pid).value_or(ProcessIdentity{});
        menu->addAction(L10n::tr("Quit Process\u2026"), this,
                        [this, process, identity] { confirmKill(process, identity, false); });
        menu->addAction(L10n::tr("Force Quit Process\u2026"), this,
                        [this, process, identity] { confirmKill(process, identity, true); });
        if (!process.path.isEmpty()) {
            menu->addAction(L10n::tr("Show in File Manager"), this, [this, path = process.path] {
                if (model_) model_->reveal(path);
            });
        }
        break;
    }
    case AppListModel::Kind::more: return nullptr;
    }
    return menu;
}

void AppListView::confirmQuit(const AppUsage& app, bool force)
{
    QPointer<AppModel> model = model_;
    confirmation_->request(PageTexts::quitRequest(app, force, [model](const AppUsage& chosen, bool forced) {
        if (model) model->quit(chosen, forced);
    }));
}

void AppListView::confirmKill(const ProcessUsage& process, const ProcessIdentity& identity, bool force)
{
    QString title = force ? L10n::format("Force quit %@?", process.name) : L10n::format("Quit %@?", process.name);
    QString message = force ? L10n::format("Process %d will close. It gets no chance to save.", process.pid)
                            : L10n::format("Process %d will close.", process.pid);
    QPointer<AppModel> model = model_;
    const qint32 pid = process.pid;
    confirmation_->request(PendingQuit::make(std::move(title), std::move(message), force, [model, pid, identity, force] {
        if (model) model->signalProcess(pid, identity, force);
    }));
}

} // namespace orvalis

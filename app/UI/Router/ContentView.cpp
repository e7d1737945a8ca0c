#include "app/UI/Router/ContentView.h"

#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Router/PageRegistry.h"
#include "app/UI/Router/SidebarModel.h"
#include "app/UI/Router/SidebarView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace orvalis {
namespace {

// The hairline between the sidebar and the page, filled in the separator colour by hand: a
// style sheet above the pages would route every widget in them through the sheet's style,
// which measures and paints them all more slowly, and on every pass.
class HairlineHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(contentsRect(), Style::separator(palette()));
    }
};

class HairlineSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new HairlineHandle(orientation(), this); }
};

} // namespace

ContentView::ContentView(Models& models, const PageRegistry& pages, QWidget* parent)
    : QWidget(parent), models_(models), model_(models.app), pages_(pages)
{
    sidebarModel_ = new SidebarModel(model_, this);
    sidebar_ = new SidebarView;
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setModel(sidebarModel_);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setMouseTracking(true);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    // The sidebar sits on a faint fill of its own, its first row clear of the window's edge.
    auto* sidebarPane = new QWidget;
    sidebarPane->setObjectName(QStringLiteral("sidebarPane"));
    sidebarPane->setMinimumWidth(sidebarMinimumWidth);
    sidebarPane->setAutoFillBackground(true);
    QPalette panePalette = sidebarPane->palette();
    const QColor window = palette().color(QPalette::Window);
    const QColor fill = Style::quinaryFill(palette());
    const qreal alpha = fill.alphaF();
    panePalette.setColor(QPalette::Window, QColor::fromRgbF(window.redF() * (1 - alpha) + fill.redF() * alpha,
                                                            window.greenF() * (1 - alpha) + fill.greenF() * alpha,
                                                            window.blueF() * (1 - alpha) + fill.blueF() * alpha));
    panePalette.setColor(QPalette::Base, panePalette.color(QPalette::Window));
    sidebarPane->setPalette(panePalette);
    sidebar_->setPalette(panePalette);
    auto* paneLayout = new QVBoxLayout(sidebarPane);
    paneLayout->setContentsMargins(0, 8, 0, 8);
    paneLayout->addWidget(sidebar_);
    // Even the smallest window shows every row of the sidebar, none cut or scrolled away.
    int sidebarHeight = 2 * sidebar_->frameWidth() + paneLayout->contentsMargins().top() + paneLayout->contentsMargins().bottom();
    for (int row = 0; row < sidebarModel_->rowCount(); ++row) sidebarHeight += sidebar_->sizeHintForRow(row);
    setMinimumSize(minimumContentSize.width(), std::max(minimumContentSize.height(), sidebarHeight));

    detail_ = new QWidget;
    detail_->setObjectName(QStringLiteral("detail"));
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);

    auto* splitter = new HairlineSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    splitter->addWidget(sidebarPane);
    splitter->addWidget(detail_);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({sidebarIdealWidth, minimumContentSize.width() - sidebarIdealWidth});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Ctrl+F goes to the page's search field where it has one.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        auto* search = page_ ? page_->findChild<QLineEdit*>(QStringLiteral("appSearch")) : nullptr;
        if (!search || !search->isVisible()) return;
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    });
    connect(sidebar_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowActivated(current.row()); });
    connect(&model_, &AppModel::selectionChanged, this, &ContentView::route);
    route();
}

ContentView::~ContentView() = default;

QString ContentView::badge(SidebarItem item, AppModel& model)
{
    return SidebarModel::badge(item, model);
}

bool ContentView::event(QEvent* event)
{
    // Placed into a window: that window takes the page's title.
    if (event->type() == QEvent::ParentChange) updateWindowTitle();
    return QWidget::event(event);
}

SidebarItem ContentView::routedItem(std::optional<SidebarItem> selection)
{
    return selection.value_or(SidebarItem::overview);
}

void ContentView::route()
{
    const SidebarItem item = routedItem(model_.selection());
    // A page is always built anew, also for the item already shown: a new page starts with
    // fresh view state (ranges, scroll positions, pending confirmations).
    if (page_) {
        // Released once control is back in the event loop: the selection may have been set
        // from inside the old page (its buttons choose pages).
        detail_->layout()->removeWidget(page_);
        page_->hide();
        page_->deleteLater();
        page_ = nullptr;
    }
    std::unique_ptr<QWidget> page = pages_.make(item, models_);
    page_ = page.release();
    detail_->layout()->addWidget(page_);
    shownItem_ = item;
    selectRow(item);
    updateWindowTitle();
}

void ContentView::selectRow(SidebarItem item)
{
    const int row = sidebarModel_->rowOf(item);
    if (row < 0) return;
    syncing_ = true;
    sidebar_->selectionModel()->setCurrentIndex(sidebarModel_->index(row), QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void ContentView::rowActivated(int row)
{
    if (syncing_) return;
    if (const auto item = sidebarModel_->itemAt(row)) model_.setSelection(*item);
}

void ContentView::updateWindowTitle()
{
    // The taskbar shows the window's title: the page alone would not say which app it is.
    if (QWidget* top = window(); top && top != this)
        top->setWindowTitle(L10n::format("%@ \u2014 Orvalis", title(shownItem_)));
    setWindowTitle(title(shownItem_));
}

} // namespace orvalis

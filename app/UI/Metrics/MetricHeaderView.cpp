#include "app/UI/Metrics/MetricHeaderView.h"

#include "app/Model/AppModel.h"
#include "app/UI/Kit/AdaptiveGridLayout.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Metrics/HeaderCard.h"
#include "app/UI/Metrics/TopAppTile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace orvalis {

MetricHeaderView::MetricHeaderView(AppModel& model, Metric metric, QWidget* parent)
    : QWidget(parent), model_(&model), metric_(metric)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The energy header keeps its devices closer; elsewhere the card is the page's next section.
    column->setSpacing(metric == Metric::energy ? int(Style::Size::tileRowSpacing) : int(Style::Size::sectionSpacing));
    // Tiles wrap onto a second row before a narrow window cuts their figures (placeTiles).
    row_ = new QHBoxLayout;
    row_->setSpacing(int(Style::Size::tileRowSpacing));
    column->addLayout(row_);
    overflow_ = new QHBoxLayout;
    overflow_->setSpacing(int(Style::Size::tileRowSpacing));
    column->addLayout(overflow_);
    if (metric == Metric::cpu || metric == Metric::memory || metric == Metric::disk || metric == Metric::network) {
        topApp_ = new TopAppTile(this);
        installBackdrop(topApp_, Backdrop::page);
        // It paints its whole rectangle over the backdrop's colour itself.
        setBackdropCover(topApp_, [tile = topApp_] { return QRegion(tile->rect()); });
        row_->addWidget(topApp_, 1);
    }

    for (const auto signal : {&AppModel::snapshotChanged, &AppModel::totalsChanged, &AppModel::sensorsChanged,
                              &AppModel::peripheralsChanged})
        connect(&model, signal, this, &MetricHeaderView::scheduleRefresh);
    connect(&model, &AppModel::passApplied, this, [this] {
        if (refreshPending_) refresh();
    });
    refresh();
}

void MetricHeaderView::scheduleRefresh()
{
    // A pass publishes a sample and often totals, sensors or devices with it: one refresh, once
    // the pass's signals are all out (at its end; a change outside a pass waits for the event loop).
    if (refreshPending_) return;
    refreshPending_ = true;
    if (model_ && model_->isApplying()) return;
    QMetaObject::invokeMethod(this, [this] {
        if (refreshPending_) refresh();
    }, Qt::QueuedConnection);
}

void MetricHeaderView::refresh()
{
    refreshPending_ = false;
    if (!model_) return;
    // Only a header with a top app ranks the apps; the others need not sum their figures.
    show(MetricHeader::make(metric_, model_->snapshot(), model_->totals(), model_->sensors(), model_->peripherals(),
                            topApp_ ? &model_->appFigures(metric_) : nullptr));
}

int MetricHeaderView::columnsFor(int width) const
{
    const int count = int(tiles_.size()) + (topApp_ ? 1 : 0);
    // Measured as if the page's scroll bar were gone: a page that grows or shrinks past its
    // viewport does not rearrange its tiles for the bar's few pixels.
    const int room = width + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::clamp(AdaptiveGridLayout::columnsFor(room, tileMinimumWidth, row_->spacing()), 1, std::max(count, 1));
}

void MetricHeaderView::placeTiles()
{
    // The top app stays last; the tiles move only when the width or their number calls for it,
    // so a pass that only changes figures moves nothing.
    QList<QWidget*> order(tiles_.cbegin(), tiles_.cend());
    if (topApp_) order.append(topApp_);
    // Taking an item leaves its widget where it is; the widgets are laid out anew below.
    while (QLayoutItem* item = overflow_->takeAt(0)) delete item;
    for (QWidget* widget : order) row_->removeWidget(widget);
    columns_ = columnsFor(width());
    for (int i = 0; i < order.size(); ++i) (i < columns_ ? row_ : overflow_)->addWidget(order[i], 1);
    // The second row's tiles keep the first row's widths.
    const int rest = int(order.size()) - columns_;
    if (rest > 0 && rest < columns_) overflow_->addStretch(columns_ - rest);
    placed_ = tiles_.size();
}

void MetricHeaderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (columnsFor(width()) != columns_) placeTiles();
}

void MetricHeaderView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Tile tints are worked out from the palette.
    if (event->type() == QEvent::PaletteChange) show(header_);
}

void MetricHeaderView::show(const MetricHeader& header)
{
    header_ = header;
    // Tiles come and go with optional data (temperatures, a battery); the top-app tile stays last.
    while (tiles_.size() > header.tiles.size()) delete tiles_.takeLast();
    while (tiles_.size() < header.tiles.size()) {
        auto* tile = new StatTile({}, this);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        installBackdrop(tile, Backdrop::page);
        setBackdropCover(tile, [tile] { return QRegion(tile->rect()); });
        tiles_.append(tile);
    }
    if (placed_ != tiles_.size()) placeTiles();
    for (qsizetype i = 0; i < header.tiles.size(); ++i) {
        const MetricHeader::Tile& tile = header.tiles[i];
        const QColor tint = tile.tint ? Style::color(*tile.tint, palette()) : Style::primaryText(palette());
        tiles_[i]->setContent({tile.label, tile.value, tile.detail, tint});
    }
    if (topApp_ && header.topApp) topApp_->setTopApp(*header.topApp);

    const bool wantsCard = header.card != MetricHeader::Card::none;
    if (wantsCard && !card_) {
        card_ = new Card(header.cardTitle, Style::Size::cardPadding, this);
        cardContent_ = new HeaderCardContent(card_);
        installBackdrop(cardContent_, Backdrop::cardInterior);
        setBackdropCover(cardContent_, [content = cardContent_] { return content->opaqueArea(); });
        card_->addContent(cardContent_);
        static_cast<QVBoxLayout*>(layout())->addWidget(card_);
    } else if (!wantsCard && card_) {
        delete card_;
        card_ = nullptr;
        cardContent_ = nullptr;
    }
    if (cardContent_) cardContent_->setHeader(header);
}

} // namespace orvalis

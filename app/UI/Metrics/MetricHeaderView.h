#pragma once

#include "app/Core/Values/Metric.h"
#include "app/UI/Metrics/MetricHeader.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace orvalis {

class AppModel;
class Card;
class HeaderCardContent;
class StatTile;
class TopAppTile;

// The top of a metric page: its row of tiles (with the top app where the metric has one) and
// its detail card, redrawn once after the model publishes a sample, totals, sensors or devices.
class MetricHeaderView final : public QWidget {
public:
    // The narrowest a tile gets: room for its largest figure at the tile's smallest type.
    static constexpr qreal tileMinimumWidth = 136;

    MetricHeaderView(AppModel& model, Metric metric, QWidget* parent = nullptr);

    const MetricHeader& header() const { return header_; }
    const QList<StatTile*>& tiles() const { return tiles_; }
    TopAppTile* topAppTile() const { return topApp_; }
    // Null while the header has no card (the energy page without devices).
    Card* card() const { return card_; }

    // Brings the header up to the model's state now.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRefresh();
    void show(const MetricHeader& header);
    // The tiles a row of `width` has room for, and the tiles laid into one or two rows.
    int columnsFor(int width) const;
    void placeTiles();

    QPointer<AppModel> model_;
    Metric metric_;
    MetricHeader header_;
    QHBoxLayout* row_ = nullptr;
    QHBoxLayout* overflow_ = nullptr;
    int columns_ = 0;
    qsizetype placed_ = -1;
    QList<StatTile*> tiles_;
    TopAppTile* topApp_ = nullptr;
    Card* card_ = nullptr;
    HeaderCardContent* cardContent_ = nullptr;
    bool refreshPending_ = false;
};

} // namespace orvalis

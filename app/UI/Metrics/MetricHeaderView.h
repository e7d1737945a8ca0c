#pragma once

#include "app/Core/Model/Metric.h"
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

private:
    void scheduleRefresh();
    void show(const MetricHeader& header);

    QPointer<AppModel> model_;
    Metric metric_;
    MetricHeader header_;
    QHBoxLayout* row_ = nullptr;
    QList<StatTile*> tiles_;
    TopAppTile* topApp_ = nullptr;
    Card* card_ = nullptr;
    HeaderCardContent* cardContent_ = nullptr;
    bool refreshPending_ = false;
};

} // namespace orvalis

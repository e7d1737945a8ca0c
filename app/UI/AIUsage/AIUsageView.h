#pragma once

#include "app/UI/AIUsage/AIUsageFigures.h"
#include "platform/runtime/Clock.h"

#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace orvalis {

class AIPeriodPicker;
class AIUsageStore;
class Card;
class StatTile;
class TokenBarChart;

// The AI Usage page: the coding assistants' tokens and their API-equivalent cost for the chosen
// period, the tightest Codex plan window, tokens per day, a table by model and the top projects.
// It owns no data: every figure is derived afresh from the store's published summary. Coming on
// screen asks the store for a refresh.
class AIUsageView : public QWidget {
    Q_OBJECT
public:
    explicit AIUsageView(AIUsageStore& store, const Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~AIUsageView() override;

    AIPeriod period() const { return period_; }
    void setPeriod(AIPeriod period);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildFixedParts();
    void scheduleRefresh();
    void refresh();
    QWidget* modelTable(const QList<AIUsageFigures::ModelRow>& rows) const;
    QWidget* projectList(const QList<AIUsageFigures::ProjectRow>& rows) const;
    static void replaceContent(Card* card, QWidget*& current, QWidget* next);

    AIUsageStore& store_;
    const Clock& clock_;
    AIPeriod period_ = AIPeriod::week;
    bool refreshQueued_ = false;

    QLabel* caption_ = nullptr;
    AIPeriodPicker* picker_ = nullptr;
    QList<StatTile*> tiles_;
    Card* emptyCard_ = nullptr;
    QLabel* emptyText_ = nullptr;
    Card* chartCard_ = nullptr;
    TokenBarChart* chart_ = nullptr;
    Card* modelCard_ = nullptr;
    QWidget* modelTable_ = nullptr;
    Card* projectsCard_ = nullptr;
    QWidget* projectList_ = nullptr;
};

} // namespace orvalis

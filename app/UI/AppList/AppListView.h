#pragma once

#include "app/Core/Values/Metric.h"
#include "app/Model/Tick.h"
#include "app/UI/AppList/AppListModel.h"
#include "app/UI/AppList/AppListing.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QTreeView;

namespace orvalis {

class AppListDelegate;
class AppModel;
class QuitConfirmation;

// The live list of apps and their processes for one metric: a summary line with a search
// field, column headings, then every app of the latest sample with its bar and figure. A click
// opens an app's process rows; context menus quit an app or one process (each confirmed first)
// and show an app's entry or a program in the file manager. The list is as tall as its rows, so
// the page around it scrolls; only the rows on screen are painted.
class AppListView final : public QWidget {
    Q_OBJECT
public:
    // `metric` orders the list and picks its figures; with `limit`, only that many apps are
    // listed and there is no search field.
    AppListView(AppModel& model, Metric metric, std::optional<int> limit = std::nullopt, QWidget* parent = nullptr);
    ~AppListView() override;

    AppListModel& listModel() { return *list_; }
    QTreeView* tree() const { return tree_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* summaryLabel() const { return summary_; }
    QuitConfirmation& confirmation() { return *confirmation_; }

    // Draws the bars in the colour of `page`'s metric instead of the ranking metric's.
    void setBarMetric(Metric page);

    // The context menu of a row, as a right click shows it; the caller owns it.
    std::unique_ptr<QMenu> contextMenu(int row);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolor();
    void refresh();
    void updateHeight();
    void activate(const QModelIndex& index);
    void confirmQuit(const AppUsage& app, bool force);
    void confirmKill(const ProcessUsage& process, const ProcessIdentity& identity, bool force);

    QPointer<AppModel> model_;
    AppListModel* list_;
    QLabel* summary_ = nullptr;
    QList<QLabel*> secondaryLabels_;
    QLineEdit* search_ = nullptr;
    QTreeView* tree_ = nullptr;
    AppListDelegate* delegate_ = nullptr;
    QuitConfirmation* confirmation_ = nullptr;
    // The counts the summary line was last worded for, and that wording.
    std::optional<AppListing::Counts> summaryCounts_;
    QString summaryText_;
};

} // namespace orvalis

#pragma once

#include "app/UI/AppList/AppListModel.h"

#include <QStyledItemDelegate>

#include <optional>

namespace orvalis {

// Paints the rows of an AppListModel: an app row (chevron, icon, name over its process count,
// bar, figure), a process row (name cut in the middle, pid, listening ports, figure) and the
// "and N more" line. Every text is drawn as plain text.
class AppListDelegate final : public QStyledItemDelegate {
public:
    explicit AppListDelegate(QObject* parent = nullptr);

    // The bars take the colour of this metric's page; without one, of the metric the list
    // ranks by. The GPU page ranks its apps by processor but is not drawn in the processor's blue.
    void setBarMetric(std::optional<Metric> metric) { barMetric_ = metric; }

    // Row heights by kind; the list's height is the sum of its rows'.
    static int height(AppListModel::Kind kind);

    // The part of a row that shows its figure and bar: what a figure's move repaints.
    static QRect figureArea(const QRect& row, AppListModel::Kind kind);
    // The part of an app's row that its figure's move repaints while its bar goes from filling
    // `from` to filling `to` of its length: the figure, and the bar only where the two differ.
    static QRect figureMoveArea(const QRect& row, double from, double to);
    // How much of its bar an app's row fills.
    static double barFraction(const AppListModel& model, const AppListModel::Row& row)
    {
        return row.figure / model.scale();
    }

    // The part of an app's row right of its chevron and icon and above its divider: its texts,
    // bar and figure, what another app taking the place changes when neither place is selected
    // or hovered.
    static QRect labelArea(const QRect& row, AppListModel::Kind kind);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // paint() for a painter of the list's own that paints nothing but rows: antialiased already,
    // and left with the pen and font of the row (paint() saves and restores them around it).
    // `exposed` is what the paint under way covers (null: everything).
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const AppListModel& model, int index,
                  const QRegion* exposed) const;

private:
    // `exposed` is what the paint under way covers (null: everything); parts outside it are skipped.
    void paintApp(QPainter& painter, const QRect& rect, const AppListModel& model, const AppListModel::Row& row,
                  const QPalette& palette, const QRegion* exposed) const;
    void paintProcess(QPainter& painter, const QRect& rect, const AppListModel& model, const AppListModel::Row& row,
                      const QPalette& palette, const QRegion* exposed) const;
    void paintMore(QPainter& painter, const QRect& rect, const AppListModel::Row& row, const QPalette& palette) const;
    // Draws `text` left-aligned in `rect` in the painter's font, cut with an ellipsis where it
    // does not fit.
    void drawElided(QPainter& painter, const QRect& rect, const QString& text, Qt::TextElideMode mode) const;

    std::optional<Metric> barMetric_;
};

} // namespace orvalis

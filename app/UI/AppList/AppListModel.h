#pragma once

#include "app/Core/Values/Metric.h"
#include "app/Core/Values/SystemSnapshot.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace orvalis {

// The rows of the app list, flat: each listed app, then (while it is open) its first 30
// processes by figure and an "and N more" line. Every pass updates the rows in place, and
// persistent indexes follow their rows, so the view's selection and scroll position stay where
// they were. A pass that only reorders the same rows (the common case: figures move, apps trade
// places) moves them without a layout change, which would make the view lay out and repaint
// every row; so does a pass whose places keep their kinds while some rows hand theirs to new
// ones (an app ends as another starts, or a limited list's last place changes hands). Otherwise
// rows that left are removed, new ones inserted and the rest moved by a layout change. Only
// places whose picture changed are announced as changed, so the view repaints those alone. Rows
// are identified by app id, and process rows by pid within their app.
class AppListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { app, process, more };

    // Announced alone for places whose figure (and bar) moved while the rest of their picture
    // held still, so a view may repaint just that part. LabelRole: an app's place whose name,
    // process count or figure changed (another app may have taken it) while its chevron, icon
    // and divider held; selection and hover go with the app, so only a view showing neither may
    // leave the rest of the place as it is.
    enum Role { FigureRole = Qt::UserRole + 1, LabelRole };

    struct Row {
        Kind kind = Kind::app;
        QString appId;
        qint32 pid = 0;              // process rows
        qsizetype app = 0;           // index into apps()
        qsizetype process = 0;       // index into the app's processes (process rows)
        qsizetype hidden = 0;        // processes beyond the shown ones ("more" rows)
        double figure = 0;           // app and process rows
        QString name;                // the app's or process's shown name
        bool lastOfApp = false;      // the row closing its app's group (the divider goes under it)
    };

    explicit AppListModel(Metric metric, std::optional<int> limit = std::nullopt, QObject* parent = nullptr);

    // A new pass; `apps` is the snapshot's list, kept (shared, not copied) until the next.
    void setApps(QList<AppUsage> apps);
    // The same with each app's figure already summed: `figures` holds figures(apps, metric()).
    void setApps(QList<AppUsage> apps, QList<double> figures);
    void setSearch(const QString& search);
    // Opens or closes an app's process rows; kept by id, also while the app is not listed.
    void toggle(const QString& appId);
    bool isExpanded(const QString& appId) const { return expanded_.contains(appId); }
    const QSet<QString>& expanded() const { return expanded_; }

    Metric metric() const { return metric_; }
    const QString& search() const { return search_; }
    const QList<AppUsage>& apps() const { return apps_; }
    const Row& row(int row) const { return rows_[row]; }
    const AppUsage& appOf(const Row& row) const { return apps_[row.app]; }
    // The figure that fills an app bar completely.
    double scale() const { return scale_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Key {
        Kind kind;
        QString appId;
        qint32 pid;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept
    {
        return qHashMulti(seed, int(key.kind), key.appId, key.pid);
    }
    static Key keyOf(const Row& row) { return {row.kind, row.appId, row.pid}; }

    // What a place shows besides its chevron changed from the row on record before (with the
    // apps and scale of its pass) to the row now there; the row's key is part of it, as
    // selection and hover go with the row. Compared in place, as most places change nothing or
    // their figure alone.
    enum class Change { none, figure, label, whole };
    Change changeBetween(const Row& before, const QList<AppUsage>& beforeApps, double beforeScale,
                         const Row& after) const;
    void announceChanges(const QList<Row>& before, const QList<AppUsage>& beforeApps, double beforeScale);

    QList<Row> build(const QList<AppUsage>& apps, const QList<double>& figures) const;
    QString spokenRow(const Row& row) const;
    void rebuild(QList<AppUsage> apps, QList<double> figures);
    // Puts the rows in their places when every place keeps its kind: the same rows in a new
    // order, or with some rows handing their places to new ones.
    bool reorderInPlace(QList<Row>& next, QList<AppUsage>& apps);
    void reshape(QList<Row>& next, QList<AppUsage>& apps);

    Metric metric_;
    std::optional<int> limit_;
    QList<AppUsage> apps_;
    QList<double> figures_; // figures(apps_, metric_)
    QString search_;
    QSet<QString> expanded_;
    QList<Row> rows_;
    double scale_ = 1;
};

} // namespace orvalis

#pragma once

#include "app/Core/History/AppTotal.h"
#include "app/Core/Values/Metric.h"

#include <QList>
#include <QWidget>

namespace orvalis {

// The heaviest apps of a stored range: icon, name, a bar against the first app's average and
// the average itself; "Nothing recorded yet." without any.
class RangeAppsView final : public QWidget {
public:
    // `metric` is what the figures are (the GPU page ranks by processor); the bars take the
    // colour of `page`'s metric.
    RangeAppsView(Metric metric, Metric page, QWidget* parent = nullptr);

    void setApps(const QList<AppTotal>& apps);
    const QList<AppTotal>& apps() const { return apps_; }
    // The average that fills a bar: the first app's, at least 0.0001.
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Metric metric_;
    Metric page_;
    QList<AppTotal> apps_;
};

} // namespace orvalis

#pragma once

#include "app/Core/History/HistoryPoint.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace orvalis {

// Makes a screen reader read `chart` as a chart, by the summary its page sets as its name.
void exposeAsChart(QWidget* chart);

// A chart's figures in one line: "CPU over the last hour: now 23 %, lowest 5 %, highest 80 %".
// Empty without points.
QString chartSummary(const QString& subject, const QList<HistoryPoint>& points,
                     const std::function<QString(double)>& format);

} // namespace orvalis

#pragma once

#include "app/UI/AIUsage/AIUsageFigures.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace orvalis {

// Tokens per day as stacked bars: one slot per day of the window (ending today), one colour
// per series, a trailing token axis, day labels every `stride` days and a legend below.
class TokenBarChart : public QWidget {
public:
    struct Data {
        QList<AIUsageFigures::DayPoint> points;
        Date firstDay; // local midnight of the window's first day
        int days = 7;
        int stride = 1;
    };

    explicit TokenBarChart(qreal height, QWidget* parent = nullptr);

    void setData(Data data);
    const Data& data() const { return data_; }

    // The colour of the series at `index` in name order; the cycle repeats after eight.
    static QColor seriesColor(qsizetype index, const QPalette& palette);
    // Round token values for the axis from 0 to at least `maximum`, about three of them.
    static QList<double> axisTicks(double maximum);
    // The day slots of the window, each a local midnight.
    static QList<Date> daySlots(Date firstDay, int count);

    static void paint(QPainter& painter, const QRectF& rect, const Data& data, const QPalette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Data data_;
    qreal height_;
};

} // namespace orvalis

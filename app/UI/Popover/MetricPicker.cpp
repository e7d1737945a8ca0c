#include "app/UI/Popover/MetricPicker.h"

#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvalis {
namespace {

constexpr int pickerHeight = 24;
constexpr qreal radius = 7;
constexpr qreal inset = 2;

} // namespace

MetricPicker::MetricPicker(QList<Metric> metrics, Metric selected, QWidget* parent)
    : QWidget(parent), metrics_(std::move(metrics)), selected_(selected)
{
    setAccessibleName(QStringLiteral("Metric"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(pickerHeight);
    setCursor(Qt::PointingHandCursor);
}

void MetricPicker::setSelected(Metric metric)
{
    if (metric == selected_ || !metrics_.contains(metric)) return;
    selected_ = metric;
    update();
    emit selectedChanged(metric);
}

QRect MetricPicker::segmentRect(qsizetype index) const
{
    if (metrics_.isEmpty()) return {};
    const qreal width = qreal(this->width()) / qreal(metrics_.size());
    return QRectF(index * width, 0, width, this->height()).toAlignedRect();
}

QSize MetricPicker::sizeHint() const
{
    return QSize(328, pickerHeight);
}

void MetricPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(track, Style::tertiaryFill(pal));

    const qreal width = qreal(this->width()) / qreal(std::max<qsizetype>(1, metrics_.size()));
    for (qsizetype i = 0; i < metrics_.size(); ++i) {
        const QRectF segment(i * width, 0, width, this->height());
        const bool isSelected = metrics_[i] == selected_;
        if (isSelected) {
            QPainterPath thumb;
            thumb.addRoundedRect(segment.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
            painter.fillPath(thumb, Style::isDark(pal) ? Style::tertiaryFill(pal).lighter(250) : pal.color(QPalette::Base));
        } else if (i > 0 && metrics_[i - 1] != selected_) {
            painter.setPen(QPen(Style::separator(pal), 1));
            painter.drawLine(QPointF(segment.left(), 6), QPointF(segment.left(), this->height() - 6));
        }
        painter.setFont(Typography::font(Typography::TextStyle::callout, isSelected ? QFont::DemiBold : QFont::Normal));
        painter.setPen(Style::primaryText(pal));
        painter.drawText(segment, Qt::AlignCenter, title(metrics_[i]));
    }
}

void MetricPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || metrics_.isEmpty()) return;
    const qreal width = qreal(this->width()) / qreal(metrics_.size());
    const auto index = qsizetype(event->position().x() / width);
    if (index >= 0 && index < metrics_.size()) setSelected(metrics_[index]);
}

} // namespace orvalis

#include "app/UI/Kit/CardBackground.h"

#include "app/UI/Kit/Style.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace orvalis {
namespace {

class CardBackgroundPainter : public QObject {
public:
    CardBackgroundPainter(QWidget* widget, qreal cornerRadius)
        : QObject(widget), m_widget(widget), m_cornerRadius(cornerRadius)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            QPainter painter(m_widget);
            painter.setRenderHint(QPainter::Antialiasing);
            paintCardBackground(painter, QRectF(m_widget->rect()), m_cornerRadius, m_widget->palette());
        }
        return false;
    }

private:
    QWidget* m_widget;
    qreal m_cornerRadius;
};

} // namespace

void paintCardBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette)
{
    painter.save();
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(shape, Style::quinaryFill(palette));

    // Stroke inside the edge: the pen's centre line runs half a pen width in.
    const qreal inset = Style::Size::cardBorderWidth / 2;
    QPainterPath border;
    border.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
    QPen pen(Style::withOpacity(Style::separator(palette), Style::Opacity::cardBorder));
    pen.setWidthF(Style::Size::cardBorderWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.restore();
}

void installCardBackground(QWidget* widget, qreal cornerRadius)
{
    widget->installEventFilter(new CardBackgroundPainter(widget, cornerRadius));
}

} // namespace orvalis

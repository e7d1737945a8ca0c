#include "app/UI/Kit/CardBackground.h"

#include "app/UI/Kit/PaintCache.h"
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
        : QObject(widget), widget_(widget), cornerRadius_(cornerRadius)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            QPainter painter(widget_);
            painter.setRenderHint(QPainter::Antialiasing);
            paintCardBackground(painter, QRectF(widget_->rect()), cornerRadius_, widget_->palette());
        }
        return false;
    }

private:
    QWidget* widget_;
    qreal cornerRadius_;
};

} // namespace

void paintCardBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette)
{
    const QColor fill = Style::quinaryFill(palette);
    const QColor edge = Style::withOpacity(Style::separator(palette), Style::Opacity::cardBorder);
    const QString key = QStringLiteral("card|%1|%2|%3").arg(cornerRadius).arg(fill.rgba()).arg(edge.rgba());
    PaintCache::paint(painter, rect, key, [&](QPainter& canvas, const QRectF& bounds) {
        canvas.save();
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        canvas.fillPath(shape, fill);

        // Stroke inside the edge: the pen's centre line runs half a pen width in.
        const qreal inset = Style::Size::cardBorderWidth / 2;
        QPainterPath border;
        border.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
        QPen pen(edge);
        pen.setWidthF(Style::Size::cardBorderWidth);
        canvas.setPen(pen);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawPath(border);
        canvas.restore();
    });
}

void installCardBackground(QWidget* widget, qreal cornerRadius)
{
    widget->installEventFilter(new CardBackgroundPainter(widget, cornerRadius));
}

} // namespace orvalis

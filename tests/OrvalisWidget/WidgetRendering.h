/*
 * Paints a widget view into a transparent image through a WidgetCanvas and keeps what the canvas
 * recorded, so tests can look up drawn texts and page links without reading pixels. renderWith
 * takes a size and any callable that paints onto a canvas within a rectangle; renderWidget passes
 * it the size of a widget family and a health view.
 */
#pragma once

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Provider/HealthEntry.h"
#include "OrvalisWidget/Views/HealthWidgetView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace orvalis::test {

// What one painted widget left behind: the picture, its links and its texts.
struct RenderedWidget {
    QImage image;
    QList<PageRegion> regions;
    QList<DrawnText> texts;
    std::optional<QString> pageAt(QPointF point) const { return orvalis::pageAt(regions, point); }
    const DrawnText* text(const QString& shown) const
    {
        // Returns the first exact match or null; the pointer stays valid only while this
        // RenderedWidget lives.
        for (const DrawnText& t : texts)
            if (t.text == shown) return &t;
        return nullptr;
    }
    QString allText() const
    {
        QStringList all;
        for (const DrawnText& t : texts) all.append(t.text);
        return all.join(QLatin1Char(' '));
    }
};

template <class Paint>
RenderedWidget renderWith(QSizeF size, Paint paint)
{
    RenderedWidget result;
    result.image = QImage(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image starts transparent, so pixels the view leaves alone stay clear.
    result.image.fill(Qt::transparent);
    QPainter painter(&result.image);
    WidgetCanvas canvas(painter, QApplication::palette());
    paint(canvas, QRectF(QPointF(0, 0), size));
    // Regions and texts are taken from the canvas only after paint returns, so they hold
    // everything the view drew.
    result.regions = canvas.regions();
    result.texts = canvas.texts();
    return result;
}

inline RenderedWidget renderWidget(const HealthEntry& entry, WidgetFamily family, bool tinted = false)
{
    return renderWith(widgetSize(family), [&](WidgetCanvas& canvas, const QRectF& rect) {
        HealthWidgetView{entry, family, tinted}.paint(canvas, rect);
    });
}

} // namespace orvalis::test

#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace orvalis {

// A rectangle of the widget that opens a page of the app when clicked.
struct PageRegion {
    QRectF rect;
    QString page;

    bool operator==(const PageRegion&) const = default;
};

// The page of the innermost region at `point` (regions outermost first), or none.
std::optional<QString> pageAt(const QList<PageRegion>& regions, const QPointF& point);

// A text as it was drawn: what a person sees, in which colour, where.
struct DrawnText {
    QString text;
    QColor color;
    QRectF rect;
};

// Everything a widget view paints with, and what the painting leaves behind: the page regions
// (outermost first, so the last one that contains a point is the innermost link) and the texts.
// The same code paints the host's windows and offscreen images.
class WidgetCanvas {
public:
    WidgetCanvas(QPainter& painter, QPalette palette);

    QPainter& painter() { return painter_; }
    const QPalette& palette() const { return palette_; }

    // Records `rect` as a link to `page`; a page that makes no valid link gets no region.
    void link(const QRectF& rect, const QString& page);
    const QList<PageRegion>& regions() const { return regions_; }
    // The page of the innermost link at `point`, or none outside every link.
    std::optional<QString> pageAt(const QPointF& point) const;

    // What the texts are drawn over (the widget's base colour unless a view says otherwise):
    // every text is deepened or lightened until it reads at least 4.5:1 on it.
    const QColor& ground() const { return ground_; }
    void setGround(const QColor& ground) { ground_ = ground; }
    // `ink` as a text on the ground is drawn.
    QColor legible(const QColor& ink) const;

    // One line of text in `rect`, elided at the end when it is too wide.
    void drawText(const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // One line that shrinks down to `minimumScale` of the font's size before it is elided.
    void drawShrinkingText(const QRectF& rect, const QString& text, QFont font, qreal minimumScale, const QColor& color,
                           Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
    // Several centred lines, broken at words, as many as fit.
    void drawWrappedText(const QRectF& rect, const QString& text, const QFont& font, const QColor& color);
    const QList<DrawnText>& texts() const { return texts_; }

    // Height of one line of the font.
    static qreal lineHeight(const QFont& font);
    static qreal textWidth(const QFont& font, const QString& text);

private:
    QPainter& painter_;
    QPalette palette_;
    QColor ground_;
    QList<PageRegion> regions_;
    QList<DrawnText> texts_;
};

} // namespace orvalis

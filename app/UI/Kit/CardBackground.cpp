#include "app/UI/Kit/CardBackground.h"

#include "Helper/Shared/Base/Numeric.h"

#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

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

struct CardColors {
    QColor fill;
    QColor edge;
};

CardColors cardColors(const QPalette& palette)
{
    // Asked for on every paint of a card, a tile and a backdrop; a window has a palette or two.
    thread_local struct {
        std::optional<qint64> palette;
        CardColors colors;
    } last;
    if (last.palette != palette.cacheKey()) {
        last.colors = {Style::quinaryFill(palette),
                       Style::withOpacity(Style::separator(palette), Style::Opacity::cardBorder)};
        last.palette = palette.cacheKey();
    }
    return last.colors;
}

// The background's picture key: the edge colour with the radius in 1/64 px steps as its detail.
const QString& pictureKey(qreal cornerRadius, const CardColors& colors)
{
    const qint64 radius = std::clamp<qint64>(integerOr<qint64>(std::round(cornerRadius * 64), 0), 0, 0xffffff);
    return PaintCache::colorKey("card", colors.fill.rgba(), (qint64(colors.edge.rgba()) << 24) | radius);
}

// A card's look over one colour.
struct CardLook {
    QRgb behind;
    QRgb fill;
    QRgb edge;
    qreal radius;
    bool operator==(const CardLook&) const = default;
};

size_t qHash(const CardLook& look, size_t seed = 0) noexcept
{
    return qHashMulti(seed, look.behind, look.fill, look.edge, look.radius);
}

CardLook lookFor(const QColor& behind, qreal cornerRadius, const CardColors& colors)
{
    return {behind.rgba(), colors.fill.rgba(), colors.edge.rgba(), cornerRadius};
}

// Looks in use are few; the caps only guard against a caller that animates them.
constexpr qsizetype lookLimit = 64;

// The picture key of a card over a colour, made once per look.
const QString& pictureKeyOn(const CardLook& look)
{
    static QHash<CardLook, QString> keys;
    if (const auto found = keys.constFind(look); found != keys.cend()) return *found;
    if (keys.size() >= lookLimit) keys.clear();
    return *keys.insert(look, QStringLiteral("cardOn|%1|%2|%3|%4").arg(look.radius).arg(look.fill).arg(look.edge).arg(look.behind));
}

// The solid colour of the page a widget lies on, if its background is one.
std::optional<QColor> pageColor(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (!w->autoFillBackground() && !w->isWindow()) continue;
        const QBrush& brush = w->palette().brush(w->backgroundRole());
        if (brush.style() != Qt::SolidPattern || !brush.isOpaque()) return std::nullopt;
        return brush.color();
    }
    return std::nullopt;
}

class BackdropPainter : public QObject {
public:
    BackdropPainter(QWidget* widget, Backdrop backdrop) : QObject(widget), widget_(widget), backdrop_(backdrop)
    {
        decide();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != widget_) return false;
        switch (event->type()) {
        case QEvent::Paint: {
            // What the widget leaves to the backdrop; often nothing, when it covers its repaint itself.
            const QRegion& region = static_cast<QPaintEvent*>(event)->region();
            const QRegion open = covered_ ? region.subtracted(covered_()) : region;
            if (open.isEmpty()) break;
            if (const auto color = fillColor()) {
                QPainter painter(widget_);
                // Rectangle by rectangle: the widget is clipped to its repaint region anyway, and
                // a fill that lies within one of its rectangles is a plain fill rather than one
                // cut against the whole region row by row.
                for (const QRect& rect : open) painter.fillRect(rect, *color);
            }
            break;
        }
        // The page behind is known once the widget is in place, and changes with the palette.
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::PaletteChange: decide(); break;
        default: break;
        }
        return false;
    }

    std::optional<QColor> fillColor() const
    {
        const auto page = pageColor(widget_);
        if (!page || backdrop_ == Backdrop::page) return page;
        return cardInteriorColor(*page, widget_->palette());
    }

    void setCover(std::function<QRegion()> covered) { covered_ = std::move(covered); }

private:
    void decide()
    {
        const bool opaque = pageColor(widget_).has_value();
        if (widget_->testAttribute(Qt::WA_OpaquePaintEvent) != opaque) widget_->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    }

    QWidget* widget_;
    Backdrop backdrop_;
    std::function<QRegion()> covered_;
};

BackdropPainter* backdropOf(const QWidget* widget)
{
    for (QObject* child : widget->children()) {
        if (auto* painter = dynamic_cast<BackdropPainter*>(child)) return painter;
    }
    return nullptr;
}

// The card's rounded fill and inner border, drawn straight onto `canvas`.
void drawCard(QPainter& canvas, const QRectF& bounds, qreal cornerRadius, const CardColors& colors)
{
    const auto& [fill, edge] = colors;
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
}

} // namespace

void paintCardBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette)
{
    const CardColors colors = cardColors(palette);
    PaintCache::paint(painter, rect, pictureKey(cornerRadius, colors),
                      [&](QPainter& canvas, const QRectF& bounds) { drawCard(canvas, bounds, cornerRadius, colors); });
}

void paintCardBackground(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette,
                         PaintCache::KeptPicture& picture)
{
    const CardColors colors = cardColors(palette);
    picture.paint(painter, rect, pictureKey(cornerRadius, colors),
                  [&](QPainter& canvas, const QRectF& bounds) { drawCard(canvas, bounds, cornerRadius, colors); });
}

void paintCardBackgroundOn(QPainter& painter, const QRectF& rect, qreal cornerRadius, const QPalette& palette,
                           const QColor& behind)
{
    const CardLook look = lookFor(behind, cornerRadius, cardColors(palette));
    PaintCache::paint(painter, rect, pictureKeyOn(look), [&](QPainter& canvas, const QRectF& bounds) {
        fillPixels(canvas, bounds, behind);
        // Blended from the card's own picture, as on a widget filled first.
        paintCardBackground(canvas, bounds, cornerRadius, palette);
    });
}

void fillPixels(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const QRect pixels = painter.deviceTransform().mapRect(rect).toAlignedRect();
    painter.save();
    painter.resetTransform();
    painter.fillRect(pixels, color);
    painter.restore();
}

void installCardBackground(QWidget* widget, qreal cornerRadius)
{
    widget->installEventFilter(new CardBackgroundPainter(widget, cornerRadius));
}

void installBackdrop(QWidget* widget, Backdrop backdrop)
{
    widget->installEventFilter(new BackdropPainter(widget, backdrop));
}

std::optional<QColor> backdropColor(const QWidget* widget)
{
    const BackdropPainter* backdrop = backdropOf(widget);
    return backdrop ? backdrop->fillColor() : std::nullopt;
}

void setBackdropCover(QWidget* widget, std::function<QRegion()> covered)
{
    if (BackdropPainter* backdrop = backdropOf(widget)) backdrop->setCover(std::move(covered));
}

QColor cardInteriorColor(const QColor& page, const QPalette& palette)
{
    static QHash<CardLook, QColor> known;
    const CardLook key = lookFor(page, Style::Size::cardRadius, cardColors(palette));
    if (const auto found = known.constFind(key); found != known.cend()) return *found;
    // Blended by the same painting as the card itself, so the colour matches it to the bit.
    constexpr int side = 48;
    QImage sample(side, side, QImage::Format_RGB32);
    sample.fill(page);
    {
        QPainter painter(&sample);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCardBackground(painter, QRectF(0, 0, side, side), Style::Size::cardRadius, palette);
    }
    if (known.size() >= lookLimit) known.clear();
    return *known.insert(key, sample.pixelColor(side / 2, side / 2));
}

} // namespace orvalis

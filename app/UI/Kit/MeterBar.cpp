#include "app/UI/Kit/MeterBar.h"

#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/PaintCache.h"
#include "app/UI/Kit/Style.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace orvalis {
namespace {

// A fill's pictures for one colour, track and height: the capsule as long as the track (a
// shorter fill shows its columns up to where its own round end begins), and the round ends by
// how far the fill reaches past their first column, in 1024ths of a pixel (0: the long capsule).
struct FillPictureKey {
    QRgb color;
    int width;
    int height;
    int end;
    bool operator==(const FillPictureKey&) const = default;
};

size_t qHash(const FillPictureKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.color, key.width, key.height, key.end);
}

constexpr int endSteps = 1024;

// `columns` pixel columns of a capsule `length` long and `height` high, from column `first` on.
QImage capsuleColumns(const QColor& color, qreal length, int height, int first, int columns)
{
    QImage image(columns, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    fillGradientRoundedRect(canvas, QRectF(-first, 0, length, height), height / 2.0, color);
    return image;
}

const QImage& fillPicture(const FillPictureKey& key, const QColor& color)
{
    // A few colours, tracks and heights with up to 1024 ends of a few pixels each; started
    // afresh should many looks and colours have come by.
    static QHash<FillPictureKey, QImage> kept;
    if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
    if (kept.size() >= 8 * endSteps) kept.clear();
    if (key.end == 0) return *kept.insert(key, capsuleColumns(color, key.width, key.height, 0, key.width));
    // Any capsule whose left end lies wholly before the picture shows the same round end.
    const int lead = (key.height + 1) / 2;
    const qreal reach = qreal(key.end) / endSteps;
    return *kept.insert(key, capsuleColumns(color, lead + reach, key.height, lead, qCeil(reach)));
}

// Draws the fill `fill` long in the track `rect` from kept pictures, when the painter puts the
// track on whole pixels at their own size; a path with a gradient costs several times the two
// copies. The round end lands within a 1024th of a pixel of the path's: two levels of colour at
// most on a few of its edge pixels.
bool drawKeptFill(QPainter& painter, const QRectF& rect, qreal fill, const QColor& color)
{
    const QTransform transform = painter.deviceTransform();
    const QPointF origin = transform.map(rect.topLeft());
    if (transform.type() > QTransform::TxTranslate
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || origin != QPointF(origin.toPoint()) || rect.size() != QSizeF(rect.size().toSize())
        || rect.height() < 2)
        return false;
    const int width = int(rect.width());
    const int height = int(rect.height());
    const qreal length = std::round(fill * endSteps) / endSteps;
    // Columns left of the round end show the long capsule; the end starts in the next column,
    // past the fill's left end (a fill much shorter has ends that share columns: a path then).
    const int body = qFloor(length - height / 2.0);
    if (body < (height + 1) / 2) return false;
    const int end = qRound((length - body) * endSteps);
    painter.drawImage(rect.topLeft(), fillPicture({color.rgba(), width, height, 0}, color),
                      QRectF(0, 0, body, height));
    painter.drawImage(QPointF(rect.left() + body, rect.top()),
                      fillPicture({color.rgba(), 0, height, end}, color));
    return true;
}

} // namespace

std::optional<qreal> meterFillWidth(double fraction, qreal width, qreal height)
{
    if (!(fraction > 0)) return std::nullopt;
    return qMax(height, fraction > 1 ? width : fraction * width);
}

void paintMeterBar(QPainter& painter, const QRectF& rect, double fraction, const QColor& color,
                   const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.height() / 2;
    // The empty track is the same on every repaint; only the fill moves.
    const QColor trackColor = Style::meterTrack(palette);
    PaintCache::paint(painter, rect, PaintCache::colorKey("meterTrack", trackColor.rgba()),
                      [&](QPainter& canvas, const QRectF& bounds) {
        QPainterPath track;
        track.addRoundedRect(bounds, radius, radius);
        canvas.fillPath(track, trackColor);
    });

    if (const auto fill = meterFillWidth(fraction, rect.width(), rect.height());
        fill && !drawKeptFill(painter, rect, *fill, color)) {
        fillGradientRoundedRect(painter, QRectF(rect.left(), rect.top(), *fill, rect.height()), radius, color);
    }
    painter.restore();
}

MeterBar::MeterBar(double fraction, QColor color, qreal height, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(color), height_(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(qCeil(height));
}

void MeterBar::setFraction(double fraction)
{
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

void MeterBar::setColor(const QColor& color)
{
    if (color == color_) return;
    color_ = color;
    update();
}

QSize MeterBar::sizeHint() const
{
    return QSize(100, qCeil(height_));
}

void MeterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintMeterBar(painter, QRectF(0, 0, width(), height_), fraction_, color_, palette());
}

} // namespace orvalis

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

// A bar's pictures for one colour, track and height: the empty track, the fill as long as the
// track (a shorter fill shows its columns up to where its own round end begins), and the
// fill's round ends by how far it reaches past their first column, in 1024ths of a pixel.
struct MeterPictureKey {
    QRgb color;
    int width;
    int height;
    int end; // -1: the track; 0: the long fill
    bool operator==(const MeterPictureKey&) const = default;
};

size_t qHash(const MeterPictureKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.color, key.width, key.height, key.end);
}

constexpr int endSteps = 1024;
constexpr int trackPicture = -1;

// `columns` pixel columns of a capsule `length` long and `height` high, from column `first` on:
// the fill's gradient, or the track's flat colour.
QImage capsuleColumns(const QColor& color, bool gradient, qreal length, int height, int first, int columns)
{
    QImage image(columns, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(-first, 0, length, height);
    if (gradient) {
        fillGradientRoundedRect(canvas, bounds, height / 2.0, color);
    } else {
        QPainterPath track;
        track.addRoundedRect(bounds, height / 2.0, height / 2.0);
        canvas.fillPath(track, color);
    }
    return image;
}

const QImage& meterPicture(const MeterPictureKey& key, const QColor& color)
{
    // A few colours, tracks and heights with up to 1024 ends of a few pixels each; started
    // afresh should many looks and colours have come by.
    static QHash<MeterPictureKey, QImage> kept;
    if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
    if (kept.size() >= 8 * endSteps) kept.clear();
    if (key.end <= 0)
        return *kept.insert(key, capsuleColumns(color, key.end == 0, key.width, key.height, 0, key.width));
    // Any capsule whose left end lies wholly before the picture shows the same round end.
    const int lead = (key.height + 1) / 2;
    const qreal reach = qreal(key.end) / endSteps;
    return *kept.insert(key, capsuleColumns(color, true, lead + reach, key.height, lead, qCeil(reach)));
}

// True when the painter puts `rect` on whole pixels at their own size, where a bar is copied
// from kept pictures: a path, and one with a gradient most of all, costs several times that.
bool onWholePixels(const QPainter& painter, const QRectF& rect)
{
    const QTransform transform = painter.deviceTransform();
    const QPointF origin = transform.map(rect.topLeft());
    return transform.type() <= QTransform::TxTranslate
           && painter.compositionMode() == QPainter::CompositionMode_SourceOver
           && origin == QPointF(origin.toPoint()) && rect.size() == QSizeF(rect.size().toSize()) && rect.height() >= 2;
}

// The fill `fill` long, as the long fill's columns left of its round end and the end's picture;
// the end lands within a 1024th of a pixel of the path's, two levels of colour at most on a
// few of its edge pixels. No columns when the fill is so short that its two ends share some.
struct KeptFill {
    int body = 0;
    int end = 0;
};
KeptFill keptFill(qreal fill, int height)
{
    const qreal length = std::round(fill * endSteps) / endSteps;
    const int body = qFloor(length - height / 2.0);
    if (body < (height + 1) / 2) return {};
    return {body, qRound((length - body) * endSteps)};
}

} // namespace

std::optional<qreal> meterFillWidth(double fraction, qreal width, qreal height)
{
    if (!(fraction > 0)) return std::nullopt;
    return qMax(height, fraction > 1 ? width : fraction * width);
}

std::optional<std::pair<qreal, qreal>> meterChangedColumns(double from, double to, qreal width, qreal height)
{
    const std::optional<qreal> before = meterFillWidth(from, width, height);
    const std::optional<qreal> after = meterFillWidth(to, width, height);
    if (before == after) return std::nullopt;
    if (!before || !after) return std::pair<qreal, qreal>(0, std::ceil(before ? *before : *after));
    // Left of where the shorter fill's round end begins, both show the same columns of the long
    // fill, or the same straight stretch of a path; a fill too short for the kept pictures is a
    // path all along, whose pixels stray a level or two from theirs.
    const int rows = int(height);
    const bool bothKept = keptFill(*before, rows).body > 0 && keptFill(*after, rows).body > 0;
    const qreal left = bothKept ? std::max<qreal>(0, std::floor(std::min(*before, *after) - height / 2) - 1) : 0;
    return std::pair<qreal, qreal>(left, std::ceil(std::max(*before, *after)) + 1);
}

void paintMeterBar(QPainter& painter, const QRectF& rect, double fraction, const QColor& color,
                   const QPalette& palette)
{
    paintMeterBar(painter, rect, fraction, color, Style::meterTrack(palette));
}

void paintMeterBar(QPainter& painter, const QRectF& rect, double fraction, const QColor& color,
                   const QColor& trackColor)
{
    const auto fill = meterFillWidth(fraction, rect.width(), rect.height());
    const KeptFill kept = fill ? keptFill(*fill, int(rect.height())) : KeptFill{};
    if (onWholePixels(painter, rect) && (!fill || kept.body > 0)) {
        const int width = int(rect.width());
        const int height = int(rect.height());
        painter.drawImage(rect.topLeft(), meterPicture({trackColor.rgba(), width, height, trackPicture}, trackColor));
        if (!fill) return;
        painter.drawImage(rect.topLeft(), meterPicture({color.rgba(), width, height, 0}, color),
                          QRectF(0, 0, kept.body, height));
        painter.drawImage(QPointF(rect.left() + kept.body, rect.top()),
                          meterPicture({color.rgba(), 0, height, kept.end}, color));
        return;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.height() / 2;
    // The empty track is the same on every repaint; only the fill moves.
    PaintCache::paint(painter, rect, PaintCache::colorKey("meterTrack", trackColor.rgba()),
                      [&](QPainter& canvas, const QRectF& bounds) {
        QPainterPath track;
        track.addRoundedRect(bounds, radius, radius);
        canvas.fillPath(track, trackColor);
    });
    if (fill) fillGradientRoundedRect(painter, QRectF(rect.left(), rect.top(), *fill, rect.height()), radius, color);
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

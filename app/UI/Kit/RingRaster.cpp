#include "app/UI/Kit/RingRaster.h"

#include "app/UI/Kit/DevicePixels.h"
#include "app/UI/Kit/LineOutline.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace orvalis {
namespace {

// Larger pictures are left to Qt: no ring comes near this.
constexpr qreal largestPicture = 16.0 * 1024 * 1024; // device pixels
// A picture placed this far off is a mistake, and Qt copes with it.
constexpr qreal farAway = 1e6;
// More shadow layers than any ring draws are left to Qt.
constexpr int mostLayers = 16;
constexpr float fullTurn = float(2 * M_PI);
// Qt's gradients take their colours from a table of this many steps.
constexpr int gradientSteps = 1024;
// Steps a pixel in the table of coverage by distance: a 1/256 pixel's error at most, far below
// a level of colour.
constexpr float profileSteps = 128;

// Coverages and colours never fall below 0; rounding may lift a sum a hair above 1.
quint32 channel(float value)
{
    return quint32(std::min(value, 1.0f) * 255 + 0.5f);
}

// The angle of (x, y) clockwise from the top, y growing downwards, in [0, 2π); within a
// hundred-thousandth of a radian, far below a pixel at any ring's size, for a fraction of atan2.
float clockwiseFromTop(float x, float y)
{
    const float across = std::abs(x);
    const float up = std::abs(y);
    const float ratio = std::min(across, up) / std::max(std::max(across, up), 1e-30f);
    const float squared = ratio * ratio;
    float angle = ((-0.0464964749f * squared + 0.15931422f) * squared - 0.327622764f) * squared * ratio + ratio;
    if (across > up) angle = float(M_PI_2) - angle; // measured from the vertical
    if (y > 0) angle = float(M_PI) - angle;          // below the centre
    return x < 0 ? fullTurn - angle : angle;
}

} // namespace

bool RingRaster::paint(QPainter& painter, const Arc& arc)
{
    const std::optional<qreal> evenScale = DevicePixels::evenScale(painter);
    if (!evenScale) return false;
    const qreal scale = *evenScale;
    const QTransform device = painter.deviceTransform();
    const QRectF& circle = arc.circle;
    if (!(circle.width() >= 0) || circle.width() != circle.height() || !std::isfinite(arc.spanDegrees)) return false;
    if (arc.shadowLayers < 0 || arc.shadowLayers > mostLayers) return false;
    const qreal radius = circle.width() / 2 * scale;
    const qreal halfLine = arc.lineWidth / 2 * scale;
    const qreal shadow = arc.shadowLayers > 0 ? arc.shadowRadius * scale : 0;
    const QPointF centre = device.map(circle.center());
    const qreal outer = radius + halfLine + shadow + 0.5; // no pixel centre farther off is touched
    if (!(halfLine > 0) || !(shadow >= 0) || !std::isfinite(outer) || !std::isfinite(centre.x())
        || !std::isfinite(centre.y()) || std::abs(centre.x()) > farAway || std::abs(centre.y()) > farAway
        || outer > farAway || 4 * outer * outer > largestPicture)
        return false;
    if (!(arc.spanDegrees > 0)) return true; // an arc without length draws nothing, as Qt's outline does

    const qreal left = std::floor(centre.x() - outer);
    const qreal top = std::floor(centre.y() - outer);
    Key key;
    key.width = int(std::ceil(centre.x() + outer) - left);
    key.height = int(std::ceil(centre.y() + outer) - top);
    key.centreX = centre.x() - left;
    key.centreY = centre.y() - top;
    key.radius = radius;
    key.halfLine = halfLine;
    key.shadow = shadow;
    key.spanDegrees = std::min<qreal>(arc.spanDegrees, 360);
    key.shadowLayers = arc.shadowLayers;
    key.start = arc.startColour.rgba();
    key.end = arc.endColour.rgba();
    key.shadowColour = arc.shadowColour.rgba();

    // One picture is kept: a repaint of the same ring (another part of the window changed) only
    // blends it again.
    thread_local RingRaster raster;
    if (!raster.drawn_ || !(raster.key_ == key)) {
        raster.drawn_ = false;
        raster.rasterise(key);
        raster.key_ = key;
        raster.drawn_ = true;
    }

    DevicePixels::blendAt(painter, raster.image_, int(left), int(top), key.width, key.height);
    return true;
}

void RingRaster::paintWithQt(QPainter& painter, const Arc& arc)
{
    if (!(arc.spanDegrees > 0)) return;
    const qreal span = std::min<qreal>(arc.spanDegrees, 360);
    // Qt measures arcs counter-clockwise from three o'clock.
    QPainterPath path;
    path.arcMoveTo(arc.circle, 90);
    path.arcTo(arc.circle, 90, -span);
    const QPolygonF line = flattenedFor(painter, path);
    const auto fill = [&](qreal width, const QBrush& brush) {
        painter.setBrush(brush);
        painter.drawPolygon(roundLineOutline(line, width), Qt::WindingFill);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int layer = arc.shadowLayers; layer >= 1; --layer)
        fill(arc.lineWidth + 2 * arc.shadowRadius * layer / arc.shadowLayers, arc.shadowColour);
    // Qt's conical gradient runs counter-clockwise from its angle: mapped so it grows clockwise
    // from the top over exactly the arc.
    QConicalGradient gradient(arc.circle.center(), 90);
    gradient.setColorAt(0, arc.endColour);
    gradient.setColorAt(1 - span / 360, arc.endColour);
    gradient.setColorAt(1, arc.startColour);
    fill(arc.lineWidth, gradient);
    painter.restore();
}

void RingRaster::rasterise(const Key& key)
{
    const int w = key.width;
    const int h = key.height;
    if (image_.width() < w || image_.height() < h)
        image_ = QImage(std::max(w, image_.width()), std::max(h, image_.height()), QImage::Format_ARGB32_Premultiplied);

    // Distances in single precision from the centre: hundredths of a pixel at worst, for a
    // ring far larger than any drawn.
    const float radius = float(key.radius);
    const float span = float(key.spanDegrees * M_PI / 180);
    const bool whole = key.spanDegrees >= 360;
    const bool wide = span > float(M_PI);
    // The arc's ends: the top, and `span` clockwise from it.
    const float endX = std::sin(span);
    const float endY = -std::cos(span);
    // A pixel is covered by how far its centre lies inside an edge, up to one.
    const float lineReach = float(key.halfLine) + 0.5f;
    std::array<float, mostLayers> layerReach{};
    const int layers = key.shadowLayers;
    for (int k = 0; k < layers; ++k)
        layerReach[size_t(k)] = float(key.halfLine + key.shadow * (k + 1) / layers) + 0.5f;
    const float outer = layers > 0 ? layerReach[size_t(layers - 1)] : lineReach;

    // Everything but the line's colour hangs on the distance alone: the line's and the shadow's
    // coverage come from a table in steps of 1/128 pixel, worked out once a picture.
    // The layers share one colour, so however many overlap, the result is that colour at the
    // opacity they leave uncovered: 1 - Π(1 - layer opacity).
    const float layerOpacity = float(qAlpha(key.shadowColour)) / 255;
    const float shadowR = float(qRed(key.shadowColour)) / 255;
    const float shadowG = float(qGreen(key.shadowColour)) / 255;
    const float shadowB = float(qBlue(key.shadowColour)) / 255;
    // An animation moves only the arc's end: the table holds while the widths and the shadow's
    // colour do.
    const ProfileKey profileKey{key.halfLine, key.shadow, key.shadowLayers, key.shadowColour};
    if (profile_.empty() || !(profileKey_ == profileKey)) {
        profile_.resize(size_t(std::ceil(outer * profileSteps)) + 1);
        for (size_t i = 0; i < profile_.size(); ++i) {
            const float distance = float(i) / profileSteps;
            float uncovered = 1;
            for (int k = 0; k < layers; ++k)
                uncovered *= 1 - layerOpacity * std::clamp(layerReach[size_t(k)] - distance, 0.0f, 1.0f);
            const float shadow = 1 - uncovered;
            profile_[i] = {shadow, std::clamp(lineReach - distance, 0.0f, 1.0f),
                           channel(shadow) << 24 | channel(shadowR * shadow) << 16 | channel(shadowG * shadow) << 8
                               | channel(shadowB * shadow)};
        }
        profileKey_ = profileKey;
    }
    // The line's colour runs from the top to the arc's end, and holds beyond it. It is looked up
    // as Qt's gradients look theirs up, in a table of 1024 steps by the share of the turn back
    // from the top, the last step (the top's colour) reaching half a step either side of the
    // top, so a dot of an arc shorter than a step is shaded as Qt shades it.
    // Colours as Qt blends them: eight bits a channel, premultiplied.
    const auto premultiplied = [](QRgb colour) {
        const float a = float(qAlpha(colour)) / 255;
        return Premultiplied{a, float(qRed(colour)) / 255 * a, float(qGreen(colour)) / 255 * a,
                             float(qBlue(colour)) / 255 * a};
    };
    const Premultiplied start = premultiplied(key.start);
    const Premultiplied end = premultiplied(key.end);
    for (int step = 0; step < gradientSteps; ++step) {
        const float stepBack = step == gradientSteps - 1 ? 1 : step == 0 ? 0 : (float(step) + 0.5f) / gradientSteps;
        const float along = (1 - stepBack) * fullTurn / span;
        gradient_[size_t(step)] = along < 1 ? Premultiplied{start.a + (end.a - start.a) * along,
                                                            start.r + (end.r - start.r) * along,
                                                            start.g + (end.g - start.g) * along,
                                                            start.b + (end.b - start.b) * along}
                                            : end;
    }

    const auto shade = [&](float x, float y) -> QRgb {
        const float fromCentre = std::sqrt(x * x + y * y);
        // Within the arc's span: clockwise of the top and anticlockwise of the end, as cross
        // products tell; past half a turn, outside the gap between the end and the top.
        const float crossEnd = x * endY - y * endX; // ≥ 0 where the end lies clockwise of (x, y)
        const bool within = whole || (wide ? !(x < 0 && crossEnd < 0) : (x >= 0 && crossEnd >= 0));
        float distance = std::abs(fromCentre - radius);
        if (!within) {
            const float toStart = x * x + (y + radius) * (y + radius);
            const float toEndX = x - radius * endX;
            const float toEndY = y - radius * endY;
            distance = std::sqrt(std::min(toStart, toEndX * toEndX + toEndY * toEndY));
        }
        if (distance >= outer) return 0;
        const Profile& at = profile_[size_t(distance * profileSteps + 0.5f)];
        if (at.line == 0) return at.shadowPixel;
        const float angle = clockwiseFromTop(x, y);
        const float back = 1 - (angle > 0.75f * fullTurn ? angle - fullTurn : angle) / fullTurn;
        int step = int(back * (gradientSteps - 1) + 0.5f);
        if (step >= gradientSteps) step -= gradientSteps;
        const Premultiplied& colour = gradient_[size_t(step)];
        const float under = at.shadow * (1 - colour.a * at.line);
        return channel(colour.a * at.line + under) << 24 | channel(colour.r * at.line + shadowR * under) << 16
               | channel(colour.g * at.line + shadowG * under) << 8 | channel(colour.b * at.line + shadowB * under);
    };

    const float centreX = float(key.centreX);
    const float centreY = float(key.centreY);
    const float outerRadius = radius + outer;
    const float innerRadius = radius - outer;
    for (int row = 0; row < h; ++row) {
        auto* out = reinterpret_cast<QRgb*>(image_.scanLine(row));
        std::memset(out, 0, size_t(w) * sizeof(QRgb));
        // Only the pixels of the band between the ring's inner and outer reach need a look.
        const float y = float(row) + 0.5f - centreY;
        if (std::abs(y) >= outerRadius) continue;
        const float outerHalf = std::sqrt(outerRadius * outerRadius - y * y);
        const float innerHalf = std::abs(y) < innerRadius ? std::sqrt(innerRadius * innerRadius - y * y) : -1.0f;
        const auto run = [&](float from, float to) {
            const int first = std::max(0, int(std::ceil(centreX + from - 0.5f)));
            const int last = std::min(w - 1, int(std::floor(centreX + to - 0.5f)));
            for (int column = first; column <= last; ++column) out[column] = shade(float(column) + 0.5f - centreX, y);
        };
        if (innerHalf < 0) {
            run(-outerHalf, outerHalf);
        } else {
            run(-outerHalf, -innerHalf);
            run(innerHalf, outerHalf);
        }
    }
}

} // namespace orvalis

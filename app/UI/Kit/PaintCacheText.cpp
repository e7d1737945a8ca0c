#include "app/UI/Kit/PaintCache.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPaintEngine>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace orvalis::PaintCache {
namespace {

// Texts on screen are a few hundred at most; past these the caches start again.
constexpr qsizetype layoutLimit = 512;
constexpr qsizetype measureLimit = 2048;

// A line's layout depends on the text, the font and the screen's resolution; where it lands is
// worked out on each draw.
struct LayoutKey {
    QString text;
    QFont font;
    int dpi;
    Qt::LayoutDirection direction;
    // QFont's equality leaves out the resolution it is bound to; `dpi` carries it.
    bool operator==(const LayoutKey&) const = default;
};

// A font's size, weight and slant: enough to tell the few fonts in use apart (equality decides),
// for a fraction of hashing the whole font with its families.
size_t fontHash(const QFont& font, size_t seed) noexcept
{
    return qHashMulti(seed, font.pixelSize(), font.pointSizeF(), font.weight(), font.italic());
}

size_t qHash(const LayoutKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(fontHash(key.font, seed), key.text, key.dpi, int(key.direction));
}

struct ElideKey {
    QString text;
    QFont font;
    int mode;
    qreal width;
    bool operator==(const ElideKey&) const = default;
};

size_t qHash(const ElideKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(fontHash(key.font, seed), key.text, key.mode, key.width);
}

// How a line is drawn on an unscaled painter: its pen colour, render hints and origin within a
// device pixel (in 1/64 px). The glyphs' pixels depend on nothing else.
struct TextLook {
    quint64 color = 0;
    int hints = 0;
    QPoint fraction;
    bool operator==(const TextLook&) const = default;
};

// One blend of a line's picture: its first pixel from the device pixel holding the line's origin.
struct TextLayer {
    QImage image;
    QPoint offset;
};

// A laid-out line drawn once into pictures of its ink for one look: glyph by glyph, a line
// costs several times the blend of a small picture. The painter blends each glyph in turn, and
// where two glyphs touch the same pixel the second blends over the first: the first layer holds
// every pixel's first glyph, the next the second glyph of the pixels two share, and so on, so
// blending the layers in order makes the same sums, rounding and all.
// The layers blended over one opaque colour, as one opaque picture of the box around all the
// ink: where the pixels under the line are that colour, a copy of it lands on the same pixels
// as the blends.
struct GroundedPicture {
    QRgb ground = 0;
    QImage image;
};

struct TextPicture {
    TextLook look;
    std::vector<TextLayer> layers;
    QRect ink; // around every layer, from the device pixel holding the line's origin
    std::vector<GroundedPicture> grounded;
};

// Past this many grounds of one picture they start again.
constexpr std::size_t groundsPerPicture = 2;

// Past this many pictures of one line (colours, places) they start again.
constexpr std::size_t picturesPerLine = 4;

struct LaidOutText {
    QTextLayout layout;
    std::vector<TextPicture> pictures;
    // A line is kept as a picture only once it is drawn again the same way: a text shown once,
    // or one sliding across an axis by fractions of a pixel, then costs no picture.
    std::optional<TextLook> lastDrawn;
};

struct TextCache {
    QHash<LayoutKey, std::shared_ptr<LaidOutText>> layouts;
    QHash<ElideKey, QString> elided;
    QHash<LayoutKey, qreal> advances;
    qint64 made = 0;
    qint64 pictures = 0;
};

TextCache& textCache()
{
    static TextCache instance;
    // Layouts hold font engines, which must go before the application tears its fonts down.
    static const bool cleared = [] {
        qAddPostRoutine([] { textCache() = TextCache{}; });
        return true;
    }();
    Q_UNUSED(cleared);
    return instance;
}

// The direction the painter lays a text out in.
Qt::LayoutDirection directionFor(const QPainter& painter, int flags)
{
    return (flags & Qt::TextForceLeftToRight) ? Qt::LeftToRight : painter.layoutDirection();
}

// Only a single plain line is laid out here; anything the painter would break, expand, strip or
// mirror goes to the painter itself.
bool plainLine(const QPainter& painter, int flags, const QString& text)
{
    constexpr int handedOver = Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextShowMnemonic | Qt::TextHideMnemonic
                               | Qt::TextJustificationForced | Qt::TextExpandTabs | Qt::AlignJustify
                               | Qt::TextForceRightToLeft;
    if (text.isEmpty() || (flags & handedOver) || text.back() == u' ') return false;
    if (directionFor(painter, flags) == Qt::RightToLeft) return false;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\t':
        case u'&':
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator: return false;
        default: break;
        }
    }
    return true;
}

LaidOutText& layoutFor(const QPainter& painter, int flags, const QString& text)
{
    TextCache& cache = textCache();
    const Qt::LayoutDirection direction = directionFor(painter, flags);
    LayoutKey key{text, painter.font(), painter.device() ? painter.device()->logicalDpiY() : 0, direction};
    auto found = cache.layouts.constFind(key);
    if (found != cache.layouts.cend()) return **found;
    if (cache.layouts.size() >= layoutLimit) cache.layouts.clear();
    // Laid out as the painter lays out a single line: left-aligned, without a width limit.
    auto laidOut = std::make_shared<LaidOutText>();
    QTextLayout* layout = &laidOut->layout;
    layout->setText(text);
    layout->setFont(painter.font());
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    ++cache.made;
    return **cache.layouts.insert(std::move(key), std::move(laidOut));
}

// The pen's one colour, where a picture of the text shows what the painter would draw: a solid
// pen, fully opaque painting over what is there, a raster device and no line through or under
// the text (drawn for a whole line, not glyph by glyph).
std::optional<quint64> pictureColor(const QPainter& painter)
{
    const QPen& pen = painter.pen();
    const QPaintEngine* engine = painter.paintEngine();
    const QFont& font = painter.font();
    if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern || !pen.brush().transform().isIdentity()
        || painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver || !engine
        || engine->type() != QPaintEngine::Raster || font.underline() || font.overline() || font.strikeOut())
        return std::nullopt;
    return quint64(pen.color().rgba64());
}

// The smallest part of `image` holding every pixel that is not transparent; empty when none is.
QRect inkBounds(const QImage& image)
{
    const int width = image.width();
    const int height = image.height();
    int top = height, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < width && row[first] == 0) ++first;
        if (first == width) continue;
        int last = width - 1;
        while (row[last] == 0) --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Draws `line` glyph by glyph into layers of its ink, with its origin at `look.fraction` within
// its first device pixel: every glyph then lands a whole number of device pixels from where the
// painter puts it, on the same glyph image.
TextPicture pictureOf(const QPainter& painter, const QTextLine& line, const TextLook& look)
{
    // Room for ink past the line's box: slanted and overhanging glyphs, accents.
    const qreal height = line.ascent() + line.descent();
    const int marginX = int(std::ceil(height)) + 2;
    const int marginY = int(std::ceil(height / 2)) + 2;
    const QSize size(int(std::ceil(line.naturalTextWidth())) + 2 * marginX, int(std::ceil(height)) + 2 * marginY);
    const QTransform transform =
        QTransform::fromTranslate(marginX + look.fraction.x() / 64.0, marginY + look.fraction.y() / 64.0);
    std::vector<QImage> layers;
    // How many glyphs each pixel holds so far.
    std::vector<quint8> depth(std::size_t(size.width()) * std::size_t(size.height()), 0);
    const QRect whole(QPoint(0, 0), size);
    // Draws a glyph into `box` of the picture's pixels, moved by whole pixels so that it lands on
    // the same glyph image as drawn into the whole picture; false when its ink reached the edge
    // of a box smaller than the whole, and so may have been cut off.
    QImage glyph;
    const auto drawGlyph = [&](const QGlyphRun& single, const QRect& box) {
        if (glyph.size() != box.size()) glyph = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        glyph.fill(Qt::transparent);
        {
            QPainter canvas(&glyph);
            canvas.setRenderHints(painter.renderHints());
            canvas.setPen(painter.pen());
            canvas.setTransform(transform * QTransform::fromTranslate(-box.left(), -box.top()));
            canvas.drawGlyphRun(QPointF(0, 0), single);
        }
        if (box == whole) return true;
        const int right = box.width() - 1;
        const int bottom = box.height() - 1;
        for (int y = 0; y <= bottom; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(glyph.constScanLine(y));
            if (row[0] != 0 || row[right] != 0) return false;
            if ((y == 0 || y == bottom) && std::any_of(row, row + box.width(), [](QRgb p) { return p != 0; }))
                return false;
        }
        return true;
    };
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            QGlyphRun single = run;
            single.setGlyphIndexes({indexes[i]});
            single.setPositions({positions[i]});
            // Only the pixels around the glyph's own box, with room for its antialiased edges;
            // the whole picture where that box turns out too tight.
            QRect box = transform.mapRect(single.boundingRect()).toAlignedRect().adjusted(-3, -3, 3, 3) & whole;
            if (box.isEmpty() || !drawGlyph(single, box)) {
                box = whole;
                drawGlyph(single, box);
            }
            for (int y = 0; y < box.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(glyph.constScanLine(y));
                const int py = box.top() + y;
                for (int x = 0; x < box.width(); ++x) {
                    if (row[x] == 0) continue;
                    const int px = box.left() + x;
                    quint8& held = depth[std::size_t(py) * std::size_t(size.width()) + std::size_t(px)];
                    if (held == layers.size()) {
                        layers.emplace_back(size, QImage::Format_ARGB32_Premultiplied);
                        layers.back().fill(Qt::transparent);
                    }
                    reinterpret_cast<QRgb*>(layers[held].scanLine(py))[px] = row[x];
                    ++held;
                }
            }
        }
    }
    TextPicture picture{look, {}, {}, {}};
    for (const QImage& layer : layers) {
        const QRect ink = inkBounds(layer);
        picture.layers.push_back(TextLayer{layer.copy(ink), ink.topLeft() - QPoint(marginX, marginY)});
        picture.ink |= QRect(picture.layers.back().offset, ink.size());
    }
    return picture;
}

// The picture's layers blended in order over `ground`, made once per ground.
const QImage& groundedImage(TextPicture& picture, QRgb ground)
{
    const auto kept = std::find_if(picture.grounded.cbegin(), picture.grounded.cend(),
                                   [&](const GroundedPicture& made) { return made.ground == ground; });
    if (kept != picture.grounded.cend()) return kept->image;
    if (picture.grounded.size() >= groundsPerPicture) picture.grounded.clear();
    QImage image(picture.ink.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(ground));
    {
        QPainter canvas(&image);
        for (const TextLayer& layer : picture.layers)
            canvas.drawImage(layer.offset - picture.ink.topLeft(), layer.image);
    }
    // Opaque throughout: drawn as a copy.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    picture.grounded.push_back(GroundedPicture{ground, std::move(image)});
    return picture.grounded.back().image;
}

// The device pixels that lie wholly inside `rect`, in the painter's coordinates.
QRect pixelsInside(const QTransform& device, const QRectF& rect)
{
    const QRectF onPixels = device.mapRect(rect);
    return QRect(QPoint(int(std::ceil(onPixels.left())), int(std::ceil(onPixels.top()))),
                 QPoint(int(std::floor(onPixels.right())) - 1, int(std::floor(onPixels.bottom())) - 1));
}

// Pixels the caller vouches for: within `area` (in the painter's coordinates) all of the one
// opaque colour `color`.
struct Ground {
    QRectF area;
    QRgb color;
};

// How a line went onto the painter.
enum class Drawn {
    byPainter,   // not from a picture: the painter is to draw it
    blended,     // from its picture's layers
    onGround,    // copied from a picture over the ground, its ink wholly within it
};

// Draws `line` with its origin at `origin` from a picture of it, made the second time in a row
// the line is drawn the same way, clipped to `clip` when given: over `ground`, where given and
// the ink lies within it, as one copy.
Drawn drawPicture(QPainter& painter, LaidOutText& text, const QTextLine& line, QPointF origin, const QRectF* clip,
                  const Ground* ground)
{
    const std::optional<quint64> color = pictureColor(painter);
    const QTransform device = painter.deviceTransform();
    // Only on a painter that moves without scaling: under a scale the painter places glyphs by
    // rounding their places in its own coordinates, which a picture cannot follow to the pixel.
    if (!color || device.type() > QTransform::TxTranslate || line.naturalTextWidth() > 2048
        || line.ascent() + line.descent() > 512)
        return Drawn::byPainter;
    const QPointF onDevice = device.map(origin);
    // The painter cuts a place down to its 1/64 px steps towards zero: below zero those steps
    // fall the other way within a pixel.
    if (!(onDevice.x() >= 0) || !(onDevice.y() >= 0) || onDevice.x() > 1e6 || onDevice.y() > 1e6)
        return Drawn::byPainter;
    const QPoint whole(int(onDevice.x()), int(onDevice.y()));
    const QPoint fraction(int((onDevice.x() - whole.x()) * 64), int((onDevice.y() - whole.y()) * 64));
    const TextLook look{*color, int(painter.renderHints()), fraction};

    const auto kept = std::find_if(text.pictures.begin(), text.pictures.end(),
                                   [&](const TextPicture& picture) { return picture.look == look; });
    TextPicture* picture = kept != text.pictures.end() ? &*kept : nullptr;
    if (!picture) {
        if (text.lastDrawn != look) {
            text.lastDrawn = look;
            return Drawn::byPainter;
        }
        if (text.pictures.size() >= picturesPerLine) text.pictures.clear();
        text.pictures.push_back(pictureOf(painter, line, look));
        picture = &text.pictures.back();
        ++textCache().pictures;
    }
    // A clip that leaves all the ink whole changes no pixel: the device pixels wholly inside it
    // are inside it however the painter rounds its edges.
    bool clipped = false;
    if (clip) {
        const QRect inside = pixelsInside(device, *clip);
        clipped = std::any_of(picture->layers.cbegin(), picture->layers.cend(), [&](const TextLayer& layer) {
            return !inside.contains(QRect(whole + layer.offset, layer.image.size()));
        });
    }
    const QPointF moved(device.dx(), device.dy());
    const QRegion repainted = painter.paintEngine()->systemClip();
    const QRect ink = picture->ink.translated(whole);
    if (ground && !clipped && !ink.isEmpty() && pixelsInside(device, ground->area).contains(ink)) {
        if (repainted.isEmpty() || repainted.intersects(ink))
            painter.drawImage(QPointF(ink.topLeft()) - moved, groundedImage(*picture, ground->color));
        return Drawn::onGround;
    }
    if (clipped) {
        painter.save();
        painter.setClipRect(*clip, Qt::IntersectClip);
    }
    // Moved back to the painter's coordinates, each layer covers exactly its device pixels. A
    // layer wholly outside what the paint under way repaints is left out: a line beside the
    // one that changed is often asked for only because the room kept for its ink overlaps.
    for (const TextLayer& layer : picture->layers) {
        const QPoint at = whole + layer.offset;
        if (!repainted.isEmpty() && !repainted.intersects(QRect(at, layer.image.size()))) continue;
        painter.drawImage(QPointF(at) - moved, layer.image);
    }
    if (clipped) painter.restore();
    return Drawn::blended;
}

Drawn drawLine(QPainter& painter, const QRectF& rect, int flags, const QString& text, const Ground* ground)
{
    if (!plainLine(painter, flags, text)) {
        painter.drawText(rect, flags, text);
        return Drawn::byPainter;
    }
    LaidOutText& laidOut = layoutFor(painter, flags, text);
    const QTextLine line = laidOut.layout.lineAt(0);
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    qreal top = 0;
    if (flags & Qt::AlignBottom) top = rect.height() - height;
    else if (flags & Qt::AlignVCenter) top = (rect.height() - height) / 2;
    qreal left = 0;
    if (flags & Qt::AlignRight) left = rect.width() - width;
    else if (flags & Qt::AlignHCenter) left = (rect.width() - width) / 2;
    // Like the painter, clip only a text that runs out of its rectangle.
    const bool clip = !(flags & Qt::TextDontClip) && !rect.contains(QRectF(rect.x() + left, rect.y() + top, width, height));
    // The line is placed by its advance, trailing spaces and all.
    const qreal advance = line.horizontalAdvance();
    left = 0;
    if (flags & Qt::AlignRight) left = rect.width() - advance;
    else if (flags & Qt::AlignHCenter) left = (rect.width() - advance) / 2;
    const QPointF origin(rect.x() + left, rect.y() + top);
    const Drawn drawn = drawPicture(painter, laidOut, line, origin, clip ? &rect : nullptr, ground);
    if (drawn != Drawn::byPainter) return drawn;
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(&painter, origin);
    if (clip) painter.restore();
    return Drawn::byPainter;
}

} // namespace

void drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text)
{
    drawLine(painter, rect, flags, text, nullptr);
}

bool drawTextOnGround(QPainter& painter, const QRectF& rect, int flags, const QString& text, const QRectF& ground,
                      const QColor& color)
{
    if (color.alpha() != 255) {
        drawLine(painter, rect, flags, text, nullptr);
        return false;
    }
    const Ground known{ground, color.rgba()};
    return drawLine(painter, rect, flags, text, &known) == Drawn::onGround;
}

QString elidedText(const QFont& font, const QString& text, Qt::TextElideMode mode, qreal width)
{
    TextCache& cache = textCache();
    ElideKey key{text, font, int(mode), width};
    auto found = cache.elided.constFind(key);
    if (found != cache.elided.cend()) return *found;
    if (cache.elided.size() >= measureLimit) cache.elided.clear();
    return *cache.elided.insert(std::move(key), QFontMetricsF(font).elidedText(text, mode, width));
}

qreal horizontalAdvance(const QFont& font, const QString& text)
{
    TextCache& cache = textCache();
    LayoutKey key{text, font, 0, Qt::LeftToRight};
    auto found = cache.advances.constFind(key);
    if (found != cache.advances.cend()) return *found;
    if (cache.advances.size() >= measureLimit) cache.advances.clear();
    return *cache.advances.insert(std::move(key), QFontMetricsF(font).horizontalAdvance(text));
}

qint64 textLayoutCount()
{
    return textCache().made;
}

qint64 textPictureCount()
{
    return textCache().pictures;
}

} // namespace orvalis::PaintCache

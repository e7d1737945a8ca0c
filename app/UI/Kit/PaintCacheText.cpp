#include "app/UI/Kit/PaintCache.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <memory>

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

size_t qHash(const LayoutKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.text, key.font, key.dpi, int(key.direction));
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
    return qHashMulti(seed, key.text, key.font, key.mode, key.width);
}

struct TextCache {
    QHash<LayoutKey, std::shared_ptr<QTextLayout>> layouts;
    QHash<ElideKey, QString> elided;
    QHash<LayoutKey, qreal> advances;
    qint64 made = 0;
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

const QTextLayout& layoutFor(const QPainter& painter, int flags, const QString& text)
{
    TextCache& cache = textCache();
    const Qt::LayoutDirection direction = directionFor(painter, flags);
    LayoutKey key{text, painter.font(), painter.device() ? painter.device()->logicalDpiY() : 0, direction};
    auto found = cache.layouts.constFind(key);
    if (found != cache.layouts.cend()) return **found;
    if (cache.layouts.size() >= layoutLimit) cache.layouts.clear();
    // Laid out as the painter lays out a single line: left-aligned, without a width limit.
    auto layout = std::make_shared<QTextLayout>(text, painter.font());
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
    return **cache.layouts.insert(std::move(key), std::move(layout));
}

} // namespace

void drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text)
{
    if (!plainLine(painter, flags, text)) {
        painter.drawText(rect, flags, text);
        return;
    }
    const QTextLayout& layout = layoutFor(painter, flags, text);
    const QTextLine line = layout.lineAt(0);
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
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    // The line is placed by its advance, trailing spaces and all.
    const qreal advance = line.horizontalAdvance();
    left = 0;
    if (flags & Qt::AlignRight) left = rect.width() - advance;
    else if (flags & Qt::AlignHCenter) left = (rect.width() - advance) / 2;
    line.draw(&painter, QPointF(rect.x() + left, rect.y() + top));
    if (clip) painter.restore();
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

} // namespace orvalis::PaintCache

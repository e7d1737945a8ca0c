#include "app/UI/Kit/LaidOutTextCache.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

namespace orvalis {

LaidOutTextCache::LaidOutTextCache(qsizetype capacity) : capacity_(qMax<qsizetype>(1, capacity)) {}

int LaidOutTextCache::fontIndex(const QFont& font)
{
    // A widget draws with two or three fonts; comparing them is cheaper than hashing a key.
    for (qsizetype i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].font == font) return int(i);
    fonts_.append({font, QFontMetricsF(font).height()});
    return int(fonts_.size() - 1);
}

qreal LaidOutTextCache::lineHeight(const QFont& font)
{
    return fonts_[fontIndex(font)].height;
}

const LaidOutTextCache::Line& LaidOutTextCache::line(const QString& text, const QFont& font, qreal maxWidth)
{
    Key key{text, fontIndex(font), maxWidth < 0 ? -1 : maxWidth};
    auto it = lines_.constFind(key);
    if (it != lines_.cend()) return *it;

    if (lines_.size() >= capacity_) lines_.clear();
    Line line;
    line.shown = text;
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font);
    // Most texts fit; only one that does not is measured for its ellipsis.
    if (maxWidth >= 0 && laid.size().width() > maxWidth) {
        line.shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, maxWidth);
        laid.setText(line.shown);
        laid.prepare(QTransform(), font);
    }
    line.text = laid;
    line.width = laid.size().width();
    line.advance = QFontMetrics(font).horizontalAdvance(line.shown);
    return *lines_.insert(std::move(key), std::move(line));
}

const LaidOutTextCache::Line& LaidOutTextCache::draw(QPainter& painter, const QRectF& rect,
                                                     Qt::Alignment horizontal, const QString& text,
                                                     const QFont& font, qreal maxWidth)
{
    const Line& laid = line(text, font, maxWidth);
    const qreal left = horizontal & Qt::AlignRight ? rect.right() - laid.width : rect.left();
    painter.setFont(font);
    // Centred on the font's line, not the laid-out box, as drawText centres it.
    painter.drawStaticText(QPointF(left, rect.top() + (rect.height() - lineHeight(font)) / 2), laid.text);
    return laid;
}

} // namespace orvalis

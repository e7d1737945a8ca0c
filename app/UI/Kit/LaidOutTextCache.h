#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QStaticText>
#include <QString>

class QPainter;
class QRectF;

namespace orvalis {

// Single lines of plain text laid out once per distinct text, font and elision width, then drawn
// from the laid-out glyphs: a figure that changes on every pass comes back to a few values, and a
// title never changes at all. The table is bounded, so a figure that keeps counting up cannot grow
// it without end. For the GUI thread; owned by the widget that draws with it.
class LaidOutTextCache {
public:
    struct Line {
        QString shown;    // the text, or its elided form when it did not fit
        QStaticText text; // `shown`, laid out
        qreal width = 0;  // laid-out width of `shown`
        int advance = 0;  // whole-pixel advance of `shown`, as QFontMetrics measures it
    };

    explicit LaidOutTextCache(qsizetype capacity = 64);

    // `text` in `font`; elided at the right to `maxWidth` when wider (no limit below zero). The
    // reference holds until the next call.
    const Line& line(const QString& text, const QFont& font, qreal maxWidth = -1);

    // Draws `text` in `rect` where drawText(rect, horizontal | Qt::AlignVCenter, text) would,
    // elided to `maxWidth` as line() does. The painter's pen is used as it is.
    const Line& draw(QPainter& painter, const QRectF& rect, Qt::Alignment horizontal, const QString& text,
                     const QFont& font, qreal maxWidth = -1);

    // The font's line height, measured once per font.
    qreal lineHeight(const QFont& font);

    qsizetype size() const { return lines_.size(); }

private:
    struct FontEntry {
        QFont font;
        qreal height = 0;
    };
    struct Key {
        QString text;
        int font = 0;
        qreal maxWidth = -1;
        friend bool operator==(const Key&, const Key&) = default;
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.maxWidth);
        }
    };
    int fontIndex(const QFont& font);

    qsizetype capacity_;
    QList<FontEntry> fonts_;
    QHash<Key, Line> lines_;
};

} // namespace orvalis

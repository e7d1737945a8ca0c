#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvalis {

// The time axis's labels, laid out once per text and drawn from their glyphs. A live chart's
// time labels slide by a fraction of a pixel on every pass, so no picture of them is ever
// drawn twice; what repeats is the text, and laying it out and looking its layout up cost as
// much as drawing its glyphs. Drawn on the same pixels as PaintCache::drawText(painter, box,
// Qt::AlignCenter, text), which it hands the text to where glyphs would land elsewhere. For the
// GUI thread.
class ChartAxisText {
public:
    // The label's width as QFontMetricsF(font).horizontalAdvance(text) gives it.
    qreal advance(const QFont& font, const QString& text);
    // Draws `text` centred in `box` with the painter's font and pen.
    void drawCentred(QPainter& painter, const QRectF& box, const QString& text);

    // How many texts have been laid out so far (the rest were reused).
    qint64 layoutCount() const { return layouts_; }

private:
    struct Line {
        qreal naturalWidth = 0;
        qreal advance = 0;
        qreal height = 0;
        QList<QGlyphRun> runs;
    };

    const Line& lineFor(const QPainter& painter, const QString& text);

    QFont advanceFont_;
    QHash<QString, qreal> advances_;
    QFont lineFont_;
    int lineDpi_ = -1;
    QHash<QString, Line> lines_;
    qint64 layouts_ = 0;
};

} // namespace orvalis

#pragma once

#include "app/UI/Kit/PaintCache.h"

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace orvalis {

// The time axis's labels, laid out once per text and drawn from a picture of each. A live
// chart's time labels slide with the data by a different fraction of a pixel on every pass;
// each is put on the nearest whole device pixel instead, a shift no one sees on a label that
// moves several pixels a pass, so its picture is drawn again until its text changes. Drawn on
// the pixels PaintCache::drawText(painter, box, Qt::AlignCenter, text) draws for the box so
// moved, up to the rounding of glyphs that share a pixel; texts and painters a picture would
// not show the same are handed to it. For the GUI thread.
class ChartAxisText {
public:
    // The label's width as QFontMetricsF(font).horizontalAdvance(text) gives it.
    qreal advance(const QFont& font, const QString& text);
    // Draws `text` centred in `box`, moved to start on a whole device pixel, with the painter's
    // font and pen.
    void drawCentred(QPainter& painter, const QRectF& box, const QString& text);

    // How many texts have been laid out so far (the rest were reused).
    qint64 layoutCount() const { return layouts_; }
    // How many pictures of laid-out texts have been drawn so far (the rest were blits).
    qint64 pictureCount() const { return pictures_; }

private:
    struct Line {
        qreal naturalWidth = 0;
        qreal advance = 0;
        qreal height = 0;
        std::shared_ptr<QTextLayout> layout;
        PaintCache::KeptPicture picture;
    };

    Line& lineFor(const QPainter& painter, const QString& text);

    QFont advanceFont_;
    QHash<QString, qreal> advances_;
    QFont lineFont_;
    int lineDpi_ = -1;
    QHash<QString, Line> lines_;
    qint64 layouts_ = 0;
    qint64 pictures_ = 0;
};

} // namespace orvalis

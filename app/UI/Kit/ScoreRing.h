#pragma once

#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace orvalis {

// Share of the circle the arc covers: score/100, at least a dot, at most the full ring.
qreal scoreRingArcFraction(qreal score);

// Where a ring drawn into `square` goes: the circle the line runs along, inset by half the line
// and the shadow so neither is cut at the square's edges, and the label fitted to the inside.
struct ScoreRingLayout {
    QRectF circle;
    QFont labelFont;
    // Where the label's baseline starts, and the box its digits cover when drawn from there.
    QPointF labelOrigin;
    QRectF labelBounds;
};
// An empty label gives the circle alone.
ScoreRingLayout scoreRingLayout(const QRectF& square, qreal lineWidth, const QString& label);

// The health-score gauge in `square`: track, an arc from the top clockwise in the score colour
// (of `colourScore`, so an animated arc keeps the target's colour) and, when asked, the score.
// `score` may be fractional while the ring animates; the label shows `colourScore`. A ring at
// rest (`score` equal to `colourScore`) is kept in QPixmapCache per score, size, scale and
// colours, so one that holds still costs a copy.
void paintScoreRing(QPainter& painter, const QRectF& square, qreal score, int colourScore, qreal lineWidth,
                    bool showsLabel, const QPalette& palette);
// The same painted straight from a layout worked out before; `label` (empty for none) is the
// one the layout fits.
void paintScoreRing(QPainter& painter, const ScoreRingLayout& layout, qreal score, int colourScore,
                    qreal lineWidth, const QString& label, const QPalette& palette);

class ScoreRing : public QWidget {
public:
    ScoreRing(int score, qreal lineWidth, bool showsLabel, QWidget* parent = nullptr);

    int score() const { return score_; }
    // Animates from the shown value to the new score (0.8 s) unless animations are off. A frame
    // that would move the arc's end by less than a quarter of a device pixel is left out; the
    // last one always lands on the score.
    void setScore(int score);
    // The value the arc shows right now.
    qreal displayedScore() const { return displayed_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showFrame(qreal value, bool last);
    int score_;
    qreal displayed_;
    qreal lineWidth_;
    bool showsLabel_;
    QVariantAnimation* animation_;
};

} // namespace orvalis

/*
 * Paints the popover's header as a button: a score ring on the left, and to its right a bold label
 * over the insight wrapped to at most maximumInsightLines lines. setContent stores score, label
 * and insight, and requests a new layout and repaint only when one of them changes.
 * heightForWidth, insightLines and paintEvent all go through the same wrapped call with the same
 * text width, so the height the layout reserves matches the lines that are painted.
 */
#include "app/UI/Popover/MenuBarHeader.h"

#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/ScoreRing.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace orvalis {
namespace {

using Typography::TextStyle;

QFont labelFont() { return Typography::font(TextStyle::title3, QFont::Bold); }
QFont insightFont() { return Typography::font(TextStyle::callout); }
constexpr qreal labelSpacing = 2;

// The insight broken into lines of `width`; the last shown line is elided when more text follows.
QStringList wrapped(const QString& text, qreal width, int maximumLines)
{
    QStringList lines;
    QTextLayout layout(text, insightFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Once one line short of the limit, all remaining text goes into a single elided last
        // line; with a limit of 3, two lines are wrapped and the rest fills the third.
        if (lines.size() == maximumLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines.append(QFontMetricsF(insightFont()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Trimming drops the spaces a word-boundary break leaves at the end of a line.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

MenuBarHeader::MenuBarHeader(QWidget* parent) : PaintedButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setContent(100, QString(), QString());
}

void MenuBarHeader::setContent(int score, const QString& label, const QString& insight)
{
    // An empty insight shows a fixed message instead, so the comparison below uses the text
    // actually shown and repeated empty calls return early.
    const QString shown = insight.isEmpty() ? L10n::tr("Nothing needs your attention") : insight;
    // Unchanged content returns here, so no layout pass or repaint is requested.
    if (score == score_ && label == label_ && shown == insight_) return;
    score_ = score;
    label_ = label;
    insight_ = shown;
    setAccessibleName(L10n::format("Health score %lld, %@", qint64(score_), label_) + QStringLiteral(". ") + insight_);
    // The height depends on how many lines the insight wraps to, so a text change can change the
    // header's height.
    updateGeometry();
    update();
}

qreal MenuBarHeader::textWidth(int width) const
{
    // At least 1, so a narrow widget never lays out text at zero or negative width.
    return std::max<qreal>(1, width - ringSize - spacing);
}

int MenuBarHeader::insightLines() const
{
    return int(wrapped(insight_, textWidth(width()), maximumInsightLines).size());
}

int MenuBarHeader::heightForWidth(int width) const
{
    const qreal lines = qreal(wrapped(insight_, textWidth(width), maximumInsightLines).size());
    const qreal text = QFontMetricsF(labelFont()).height() + labelSpacing + lines * QFontMetricsF(insightFont()).lineSpacing();
    // The height is the larger of the ring and the text block, rounded up, so neither is clipped.
    return int(std::ceil(std::max<qreal>(ringSize, text)));
}

QSize MenuBarHeader::sizeHint() const
{
    // The preferred size is 328 points wide, with the height its insight needs at that width.
    return QSize(328, heightForWidth(328));
}

void MenuBarHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    // The ring is centred vertically when the text block makes the header taller than the ring.
    const qreal top = (height() - ringSize) / 2.0;
    paintScoreRing(painter, QRectF(0, top, ringSize, ringSize), score_, score_, ringLineWidth, true, pal);

    const qreal x = ringSize + spacing;
    const qreal width = textWidth(this->width());
    const QStringList lines = wrapped(insight_, width, maximumInsightLines);
    const QFontMetricsF labelMetrics(labelFont());
    const QFontMetricsF insightMetrics(insightFont());
    const qreal textHeight = labelMetrics.height() + labelSpacing + lines.size() * insightMetrics.lineSpacing();
    // The text block is centred vertically as well, so a short insight sits level with the ring.
    qreal y = (height() - textHeight) / 2.0;

    painter.setFont(labelFont());
    painter.setPen(Style::primaryText(pal));
    painter.drawText(QRectF(x, y, width, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     labelMetrics.elidedText(label_, Qt::ElideRight, width));
    y += labelMetrics.height() + labelSpacing;

    painter.setFont(insightFont());
    painter.setPen(Style::secondaryText(pal));
    for (const QString& line : lines) {
        painter.drawText(QRectF(x, y, width, insightMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += insightMetrics.lineSpacing();
    }
    // The focus indicator is drawn last, over the ring and text.
    paintFocus(painter, 10);
}

} // namespace orvalis

#include "app/UI/AppList/CountsLabel.h"

#include "app/UI/Kit/PaintCache.h"

#include <QEvent>
#include <QPainter>

namespace orvalis {
namespace {

// A pass or two of counts repeat; more texts than this and the oldest no longer will.
constexpr qsizetype keptHints = 16;

} // namespace

CountsLabel::CountsLabel(QWidget* parent) : QLabel(parent)
{
    // Counts come from the machine; they are never read as markup.
    setTextFormat(Qt::PlainText);
}

bool CountsLabel::plainLine() const
{
    return isEnabled() && textFormat() == Qt::PlainText && !wordWrap() && frameWidth() == 0 && margin() == 0
           && indent() <= 0 && !buddy() && !testAttribute(Qt::WA_StyleSheet) && !text().isRightToLeft();
}

const CountsLabel::Hints& CountsLabel::hints() const
{
    const auto found = hints_.constFind(text());
    if (found != hints_.cend()) return *found;
    if (hints_.size() >= keptHints) hints_.clear();
    return *hints_.insert(text(), Hints{QLabel::sizeHint(), QLabel::minimumSizeHint()});
}

QSize CountsLabel::sizeHint() const
{
    return plainLine() ? hints().size : QLabel::sizeHint();
}

QSize CountsLabel::minimumSizeHint() const
{
    return plainLine() ? hints().minimum : QLabel::minimumSizeHint();
}

void CountsLabel::changeEvent(QEvent* event)
{
    // What the hints were measured with.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) hints_.clear();
    QLabel::changeEvent(event);
}

void CountsLabel::paintEvent(QPaintEvent* event)
{
    if (!plainLine()) {
        QLabel::paintEvent(event);
        return;
    }
    // As the label draws its text through the style: the foreground brush of the palette, the
    // line placed in the contents by the alignment, laid out left to right.
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextForceLeftToRight, text());
}

} // namespace orvalis

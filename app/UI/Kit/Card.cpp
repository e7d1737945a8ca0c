/*
 * Builds a padded vertical stack with an optional plain-text headline and paints the card look
 * behind it from the card's own kept picture.
 */
#include "app/UI/Kit/Card.h"

#include "app/UI/Kit/CardBackground.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvalis {

Card::Card(const QString& title, qreal padding, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this))
{
    // Padding is rounded to whole pixels: 12.5 gives 13 on every edge.
    const int margin = qRound(padding);
    layout_->setContentsMargins(margin, margin, margin, margin);
    layout_->setSpacing(int(Style::Size::cardTitleSpacing));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (!title.isEmpty()) {
        auto* label = new QLabel(title, this);
        // Plain text, so a title is never read as rich markup.
        label->setTextFormat(Qt::PlainText);
        label->setFont(Typography::font(Typography::TextStyle::headline));
        layout_->addWidget(label);
    }
}

void Card::addContent(QWidget* content)
{
    layout_->addWidget(content);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCardBackground(painter, QRectF(rect()), Style::Size::cardRadius, palette(), background_);
}

} // namespace orvalis

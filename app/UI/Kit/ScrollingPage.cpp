/*
 * Builds a page whose only child is a frameless scroll area with no horizontal bar; callers fill
 * the returned column, which is laid out on the content widget inside the scroll area.
 */
#include "app/UI/Kit/ScrollingPage.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvalis {

QVBoxLayout* makeScrollingPage(QWidget* page, int padding, int spacing, QWidget* content, QScrollArea** scrollArea)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    // Resizable, so the content is kept as wide as the viewport and only grows downward.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    if (!content) content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    if (scrollArea) *scrollArea = scroll;
    return column;
}

} // namespace orvalis

#pragma once

#include "app/UI/Kit/PaintCache.h"

#include <QWidget>

class QVBoxLayout;

namespace orvalis {

// The rounded panel that holds a page section: an optional headline title, then the content,
// 12 px apart, with `padding` on every edge and the card look (radius 16).
class Card : public QWidget {
public:
    // `title` is shown as given: callers pass translated text; an empty title shows no title row.
    explicit Card(const QString& title = {}, qreal padding = 16, QWidget* parent = nullptr);

    // The card's vertical stack; widgets added here follow the title, 12 px apart.
    QVBoxLayout* contentLayout() const { return layout_; }
    void addContent(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    // A card's height follows its content (a list of apps grows and shrinks with every pass):
    // its own picture, replaced at each new size, instead of one per height in the shared cache.
    PaintCache::KeptPicture background_;
};

} // namespace orvalis

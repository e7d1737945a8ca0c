#pragma once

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
};

} // namespace orvalis

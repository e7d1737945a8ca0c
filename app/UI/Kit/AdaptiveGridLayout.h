#pragma once

#include <QLayout>
#include <QList>

namespace orvalis {

// A grid of as many equal columns as fit, each at least `minimumColumnWidth` wide (at least one
// column); items fill the rows in order, every item of a row as high as the row's tallest.
class AdaptiveGridLayout final : public QLayout {
public:
    AdaptiveGridLayout(qreal minimumColumnWidth, int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // The number of columns in a width.
    static int columnsFor(int width, qreal minimumColumnWidth, int spacing);
    int columnCount() const { return columnsFor(contentsRect().width(), minimumColumnWidth_, horizontalSpacing_); }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (or only measures, when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    qreal minimumColumnWidth_;
    int horizontalSpacing_;
    int verticalSpacing_;
    QList<QLayoutItem*> items_;
};

} // namespace orvalis

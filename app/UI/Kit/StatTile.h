#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;
class QRegion;

namespace orvalis {

// A headline figure: label, value in the tint, optional detail; always three lines high.
struct StatTileContent {
    QString label; // translated by the caller
    QString value; // verbatim
    std::optional<QString> detail; // verbatim
    QColor tint;
    bool operator==(const StatTileContent&) const = default;
};

// The tile's height, the same with and without a detail.
qreal statTileHeight();
// The value's pixel size: 26, shrunk until it fits `width`, but never below 70 % of 26.
qreal statTileValuePixelSize(const QString& value, qreal width);
// `exposed`, when given, is what the paint under way covers: lines outside it are skipped.
// Given the opaque colour behind the tile, the tile covers its rectangle's pixels whole, that
// colour included.
void paintStatTile(QPainter& painter, const QRectF& rect, const StatTileContent& content, const QPalette& palette,
                   const QRegion* exposed = nullptr, const std::optional<QColor>& behind = std::nullopt);

class StatTile : public QWidget {
public:
    explicit StatTile(StatTileContent content = {}, QWidget* parent = nullptr);
    ~StatTile() override;

    const StatTileContent& content() const { return content_; }
    void setContent(const StatTileContent& content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What the lines showed when last painted, kept between paints.
    struct ShownLines;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatTileContent content_;
    std::unique_ptr<ShownLines> shown_;
};

} // namespace orvalis

#include "app/UI/Kit/AppIcon.h"

#include "app/UI/Kit/IconCache.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace orvalis {

QString appIconFallbackSymbol(const QString& name)
{
    const QString systemSymbol = QStringLiteral("apple.logo");
    const QString programSymbol = QStringLiteral("terminal.fill");
    return name == QLatin1String("macOS") ? systemSymbol : programSymbol;
}

void paintAppIcon(QPainter& painter, const QRectF& square, const std::optional<QString>& bundlePath,
                  const QString& name, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal size = qMin(square.width(), square.height());
    const QRectF box(square.center().x() - size / 2, square.center().y() - size / 2, size, size);

    std::optional<QIcon> icon = IconCache::icon(bundlePath);
    if (!icon && name == QCoreApplication::applicationName()) icon = QGuiApplication::windowIcon();
    if (icon && !icon->isNull()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap image = icon->pixmap(box.size().toSize(), ratio);
        painter.drawPixmap(box, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
    } else {
        const qreal side = Style::Size::appIconSquareRatio * size;
        const QRectF inner(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        QPainterPath shape;
        const qreal radius = Style::Size::appIconRadiusRatio * size;
        shape.addRoundedRect(inner, radius, radius);
        painter.fillPath(shape, Style::tertiaryFill(palette));
        const qreal symbol = Style::Size::appIconSymbolRatio * size;
        Symbols::paint(painter, QRectF(box.center().x() - symbol / 2, box.center().y() - symbol / 2, symbol, symbol),
                       appIconFallbackSymbol(name), Style::secondaryText(palette));
    }
    painter.restore();
}

AppIcon::AppIcon(std::optional<QString> bundlePath, QString name, qreal size, QWidget* parent)
    : QWidget(parent), bundlePath_(std::move(bundlePath)), name_(std::move(name)), size_(size)
{
    setFixedSize(sizeHint());
}

void AppIcon::setOwner(const std::optional<QString>& bundlePath, const QString& name)
{
    if (bundlePath == bundlePath_ && name == name_) return;
    bundlePath_ = bundlePath;
    name_ = name;
    update();
}

QSize AppIcon::sizeHint() const
{
    const int side = qCeil(size_);
    return QSize(side, side);
}

void AppIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAppIcon(painter, QRectF(0, 0, size_, size_), bundlePath_, name_, palette());
}

} // namespace orvalis

#pragma once

#include <QPalette>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace orvalis {

// The fallback symbol when there is no bundle path: the system glyph for the system's own
// processes (owner name "macOS", exactly), otherwise a terminal.
QString appIconFallbackSymbol(const QString& name);

// An app's icon through IconCache, stretched to `square`; the app's own processes (named as the
// application) get its window icon; without a picture a fallback symbol on a rounded square that
// takes the same room.
void paintAppIcon(QPainter& painter, const QRectF& square, const std::optional<QString>& bundlePath,
                  const QString& name, const QPalette& palette);
// As paintAppIcon, where every pixel `square` touches is the opaque colour `ground`: the fallback
// symbol on its rounded square is copied from one opaque picture of it over that colour, on the
// pixels it would be painted on, rather than filled and blended anew.
void paintAppIconOn(QPainter& painter, const QRectF& square, const std::optional<QString>& bundlePath,
                    const QString& name, const QPalette& palette, const QColor& ground);

class AppIcon : public QWidget {
public:
    AppIcon(std::optional<QString> bundlePath, QString name, qreal size, QWidget* parent = nullptr);

    void setOwner(const std::optional<QString>& bundlePath, const QString& name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> bundlePath_;
    QString name_;
    qreal size_;
};

} // namespace orvalis

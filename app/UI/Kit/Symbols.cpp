#include "app/UI/Kit/Symbols.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <array>

namespace orvalis::Symbols {
namespace {

struct Entry {
    const char* name;
    const char* file;
    bool filled;
};

// Symbol names the system uses, mapped to the vendored outline icons.
constexpr std::array entries{
    Entry{"heart", "heart", false},
    Entry{"heart.fill", "heart", true},
    Entry{"heart.text.square.fill", "heart-pulse", false},
    Entry{"cpu.fill", "cpu", false},
    Entry{"cpu", "cpu", false},
    Entry{"memorychip.fill", "memory-stick", false},
    Entry{"memorychip", "memory-stick", false},
    Entry{"internaldrive.fill", "hard-drive", false},
    Entry{"internaldrive", "hard-drive", false},
    Entry{"network", "network", false},
    Entry{"square.stack.3d.up.fill", "gpu", false},
    Entry{"bolt.fill", "zap", true},
    Entry{"sparkles", "sparkles", false},
    Entry{"brain.head.profile", "brain", false},
    Entry{"chevron.left.forwardslash.chevron.right", "code-xml", false},
    Entry{"speaker.wave.2.fill", "volume-2", false},
    Entry{"speaker.slash.fill", "volume-x", false},
    Entry{"thermometer.medium", "thermometer", false},
    Entry{"power", "power", false},
    Entry{"bell.fill", "bell", false},
    Entry{"battery.100percent.bolt", "battery-charging", false},
    Entry{"battery.75percent", "battery-medium", false},
    Entry{"gearshape.fill", "settings", false},
    Entry{"apple.logo", "monitor-cog", false},
    Entry{"terminal.fill", "square-terminal", false},
    Entry{"terminal", "terminal", false},
    Entry{"lightbulb.fill", "lightbulb", false},
    Entry{"exclamationmark.triangle.fill", "triangle-alert", false},
    Entry{"exclamationmark.octagon.fill", "octagon-alert", false},
    Entry{"clock", "clock", false},
    Entry{"chevron.right", "chevron-right", false},
    Entry{"fan", "fan", false},
    Entry{"checkmark", "check", false},
    Entry{"square.and.arrow.up", "share", false},
    Entry{"computermouse", "mouse", false},
    Entry{"keyboard", "keyboard", false},
    Entry{"rectangle.and.hand.point.up.left", "touchpad", false},
    Entry{"airpodspro", "headphones", false},
    Entry{"hammer.fill", "hammer", false},
    Entry{"iphone", "smartphone", false},
    Entry{"archivebox.fill", "archive", false},
    Entry{"rectangle.stack.fill", "layers-2", false},
    Entry{"shippingbox.fill", "package", false},
    Entry{"mug.fill", "coffee", false},
    Entry{"cube.box.fill", "box", false},
    Entry{"server.rack", "server", false},
    Entry{"tray.full.fill", "inbox", false},
    Entry{"trash.fill", "trash-2", false},
    Entry{"arrow.down.circle.fill", "circle-arrow-down", false},
    Entry{"arrow.clockwise", "rotate-cw", false},
    Entry{"checkmark.circle.fill", "circle-check", false},
    Entry{"minus.circle.fill", "circle-minus", false},
    Entry{"circle", "circle", false},
    Entry{"magnifyingglass", "search", false},
    Entry{"folder.fill", "folder", false},
    Entry{"moon.zzz.fill", "moon", false},
    Entry{"ellipsis.circle", "circle-ellipsis", false},
};

constexpr const char* unknownFile = "circle-help";

QString resourcePath(const char* file)
{
    return QStringLiteral(":/icons/lucide/%1.svg").arg(QLatin1String(file));
}

// Raw file bytes by resource path; read once, on the GUI thread only.
const QByteArray& fileBytes(const QString& path)
{
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        it = cache.insert(path, bytes);
    }
    return it.value();
}

} // namespace

std::optional<SymbolFile> symbolFile(QStringView name)
{
    for (const Entry& entry : entries) {
        if (name == QLatin1String(entry.name)) return SymbolFile{resourcePath(entry.file), entry.filled};
    }
    return std::nullopt;
}

QList<QString> knownNames()
{
    QList<QString> names;
    names.reserve(qsizetype(entries.size()));
    for (const Entry& entry : entries) names.append(QString::fromLatin1(entry.name));
    return names;
}

QByteArray tintedSvg(QStringView name, const QColor& color)
{
    std::optional<SymbolFile> file = symbolFile(name);
    if (!file) {
        qDebug() << "unknown symbol name" << name;
        file = SymbolFile{resourcePath(unknownFile), false};
    }
    QByteArray svg = fileBytes(file->file);
    // Only the colour's RGB goes into the file; paint() applies its alpha as painter opacity.
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    svg.replace("currentColor", rgb);
    if (file->filled) svg.replace("fill=\"none\"", "fill=\"" + rgb + "\"");
    return svg;
}

void paint(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color)
{
    QSvgRenderer renderer(tintedSvg(name, color));
    if (!renderer.isValid()) return;
    const qreal side = qMin(rect.width(), rect.height());
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, square);
    painter.restore();
}

QPixmap pixmap(QStringView name, const QColor& color, qreal size, qreal devicePixelRatio)
{
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap result(pixels, pixels);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(0, 0, size, size), name, color);
    return result;
}

} // namespace orvalis::Symbols

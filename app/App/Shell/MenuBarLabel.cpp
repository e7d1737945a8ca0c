#include "app/App/Shell/MenuBarLabel.h"

#include "app/App/Shell/MenuBarGraph.h"
#include "app/Core/Model/L10n.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace orvalis::MenuBarLabel {
namespace {

constexpr int fillThreshold = 75;

// The largest pixel size at which `text` fits into `box`.
QFont fittingFont(const QString& text, const QSizeF& box)
{
    QFont font = Typography::font(box.height(), QFont::Bold);
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(text);
    if (width > box.width() && width > 0) font.setPixelSize(std::max(1, static_cast<int>(box.height() * box.width() / width)));
    return font;
}

void drawCentred(QPainter& painter, const QRectF& box, const QString& text)
{
    painter.setFont(fittingFont(text, box.size()));
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

QString iconSymbol(int score)
{
    return score < fillThreshold ? QStringLiteral("heart.fill") : QStringLiteral("heart");
}

QString cpuAndMemoryText(int cpu, int memory)
{
    return QStringLiteral("%1% \u00B7 %2%").arg(cpu).arg(memory);
}

QString text(MenuBarStyle style, const MenuBarFigures& figures)
{
    switch (style) {
    case MenuBarStyle::score: return QString::number(figures.score);
    case MenuBarStyle::cpuAndMemory: return cpuAndMemoryText(figures.cpu, figures.memory);
    case MenuBarStyle::icon:
    case MenuBarStyle::graphs: break;
    }
    return {};
}

QString toolTip(MenuBarStyle style, const MenuBarFigures& figures)
{
    const QString name = QString::fromLatin1(accessibleName);
    switch (style) {
    case MenuBarStyle::icon: return name;
    case MenuBarStyle::score: return name + u'\n' + L10n::format("Health score %lld", figures.score);
    case MenuBarStyle::cpuAndMemory:
    case MenuBarStyle::graphs:
        return name + u'\n' + L10n::format("CPU %lld%% · Memory %lld%%", figures.cpu, figures.memory);
    }
    return name;
}

MenuBarFigures shownFigures(MenuBarStyle style, const MenuBarFigures& figures)
{
    MenuBarFigures shown;
    switch (style) {
    case MenuBarStyle::icon:
        // Only the side of the 75 threshold changes the heart.
        shown.score = figures.score < fillThreshold ? 0 : fillThreshold;
        break;
    case MenuBarStyle::score: shown.score = figures.score; break;
    case MenuBarStyle::cpuAndMemory:
        shown.cpu = figures.cpu;
        shown.memory = figures.memory;
        break;
    case MenuBarStyle::graphs:
        shown.memory = figures.memory;
        shown.cpuHistory = figures.cpuHistory;
        break;
    }
    return shown;
}

namespace {

// Tray hosts do not say what colour their panel is, so the picture gets a thin halo in the
// opposite tone that keeps it legible on light and dark panels alike.
QImage withHalo(const QImage& drawn, const QColor& ink)
{
    const QColor halo = ink.lightnessF() > 0.5 ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 150);
    QImage shape = drawn;
    {
        QPainter tint(&shape);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), halo);
    }
    QImage result(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    const int spread = std::max(1, drawn.width() / 32);
    for (const QPoint offset : {QPoint(-spread, 0), QPoint(spread, 0), QPoint(0, -spread), QPoint(0, spread)}) {
        painter.drawImage(offset, shape);
    }
    painter.drawImage(0, 0, drawn);
    return result;
}

} // namespace

QImage trayPicture(MenuBarStyle style, const MenuBarFigures& figures, const QColor& ink, int pixels)
{
    return withHalo(picture(style, figures, ink, pixels), ink);
}

QImage picture(MenuBarStyle style, const MenuBarFigures& figures, const QColor& ink, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(ink);
    const QRectF square(0, 0, pixels, pixels);

    switch (style) {
    case MenuBarStyle::icon: Symbols::paint(painter, square, iconSymbol(figures.score), ink); break;
    case MenuBarStyle::score: {
        QColor faint = ink;
        faint.setAlphaF(0.35f);
        Symbols::paint(painter, square, QStringLiteral("heart"), faint);
        drawCentred(painter, square.adjusted(pixels * 0.08, pixels * 0.2, -pixels * 0.08, -pixels * 0.2),
                    QString::number(figures.score));
        break;
    }
    case MenuBarStyle::cpuAndMemory: {
        // The two figures stacked: processor above, memory below.
        const qreal half = pixels / 2.0;
        drawCentred(painter, QRectF(0, 0, pixels, half), QStringLiteral("%1%").arg(figures.cpu));
        drawCentred(painter, QRectF(0, half, pixels, half), QStringLiteral("%1%").arg(figures.memory));
        break;
    }
    case MenuBarStyle::graphs: {
        // Drawn large and scaled down: the bars are thinner than a pixel at tray sizes.
        const qreal ratio = pixels / MenuBarGraph::size.width();
        QImage graph = MenuBarGraph::image(figures.cpuHistory, figures.memory / 100.0, ink, std::max<qreal>(ratio, 1) * 4);
        graph = graph.scaledToWidth(pixels, Qt::SmoothTransformation);
        graph.setDevicePixelRatio(1);
        const qreal top = (pixels - graph.height()) / 2.0;
        painter.drawImage(QPointF(0, top), graph);
        break;
    }
    }
    return image;
}

QIcon icon(MenuBarStyle style, const MenuBarFigures& figures, const QColor& ink)
{
    QIcon result;
    for (const int pixels : {22, 32, 48, 64}) result.addPixmap(QPixmap::fromImage(trayPicture(style, figures, ink, pixels)));
    return result;
}

} // namespace orvalis::MenuBarLabel

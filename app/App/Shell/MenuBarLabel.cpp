#include "app/App/Shell/MenuBarLabel.h"

#include "app/App/Shell/MenuBarGraph.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvalis::MenuBarLabel {
namespace {

constexpr int fillThreshold = 75;

// Tray pictures are a few pixels high: narrow bold digits keep figures as tall as the room allows.
QFont trayFont(int pixels)
{
    QFont font = Typography::font(pixels, QFont::Bold);
    font.setStretch(65);
    return font;
}

// The largest pixel size at which the digits' own box, not the line's, fits into `box`, and the
// baseline origin that centres them there.
// The search measures the text at each size down from the top, so its answer is kept per text and
// box size: the tray redraws every pass with the same few figures. GUI thread only, like QFont.
std::pair<QFont, QPointF> fitted(const QString& text, const QRectF& box)
{
    struct Fit {
        int pixels;
        QPointF inkCentre;
    };
    static QHash<QString, Fit> fits;
    const QString key = text + QChar(0) + QString::number(box.width()) + QChar('x') + QString::number(box.height());
    if (const auto found = fits.constFind(key); found != fits.cend())
        return {trayFont(found->pixels), box.center() - found->inkCentre};

    int pixels = std::max(1, static_cast<int>(box.height() * 1.5));
    QRectF ink;
    for (;; --pixels) {
        ink = QFontMetricsF(trayFont(pixels)).tightBoundingRect(text);
        if (pixels == 1 || (ink.width() <= box.width() && ink.height() <= box.height())) break;
    }
    if (fits.size() >= 256) fits.clear();
    fits.insert(key, Fit{pixels, ink.center()});
    return {trayFont(pixels), box.center() - ink.center()};
}

void drawCentred(QPainter& painter, const QRectF& box, const QString& text)
{
    const auto [font, origin] = fitted(text, box);
    painter.setFont(font);
    painter.drawText(origin, text);
}

// The part of the heart's body, in the 24-unit grid of its symbol, where a figure can go without
// touching the outline: below the notch between the lobes, above where the sides close in.
constexpr QRectF heartBody{4.4, 5.8, 15.2, 8.0};

// The graph on whole pixels: bars at least a pixel wide with a gap between them, as many of the
// newest as fit beside the memory gauge, over 70 % of the square's height. Scaled down whole, the
// fourteen bars of the graph would melt into grey at tray sizes.
void paintPixelGraph(QPainter& painter, int pixels, const QList<double>& cpu, int memory, const QColor& ink)
{
    const qreal unit = pixels / MenuBarGraph::size.width();
    const int barWidth = std::max(1, static_cast<int>(1.6 * unit));
    const int pitch = std::max(barWidth + 1, static_cast<int>(std::lround(2.2 * unit)));
    const int gaugeWidth = std::max(3, static_cast<int>(std::lround(4.5 * unit)));
    const int gaugeLeft = pixels - gaugeWidth;
    const int height = static_cast<int>(pixels * 0.7);
    const int bottom = (pixels + height) / 2;
    const qreal perUnit = height / MenuBarGraph::size.height();

    const qsizetype fit = std::max(1, (gaugeLeft - 1) / pitch);
    const QList<QRectF> bars = MenuBarGraph::barRects(cpu.mid(std::max<qsizetype>(0, cpu.size() - fit)));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const qreal barHeight = bars[i].height() * perUnit;
        painter.drawRect(QRectF(static_cast<qreal>(i * pitch), bottom - barHeight, barWidth, barHeight));
    }
    const QRectF gauge(gaugeLeft, bottom - height, gaugeWidth, height);
    const qreal filled = MenuBarGraph::gaugeFill(memory / 100.0).height() / MenuBarGraph::gaugeOutline().adjusted(-0.5, -0.5, 0.5, 0.5).height();
    painter.drawRect(QRectF(gauge.left(), gauge.bottom() - filled * height, gaugeWidth, filled * height));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 1));
    painter.drawRect(gauge.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

QRectF scaled(const QRectF& grid, int pixels)
{
    const qreal unit = pixels / 24.0;
    return {grid.x() * unit, grid.y() * unit, grid.width() * unit, grid.height() * unit};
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

Tones trayTones()
{
    return {QColor(0xF5, 0xF5, 0xF7), QColor(0x1C, 0x1C, 0x1E)};
}

namespace {

// Traces the drawn shape in `outline`, `radius` pixels wide, and lays the picture on top.
QImage withOutline(const QImage& drawn, const QColor& outline, int radius)
{
    QImage shape = drawn;
    {
        QPainter tint(&shape);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), outline);
    }
    QImage result(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy <= radius * radius + radius) painter.drawImage(QPoint(dx, dy), shape);
        }
    }
    painter.drawImage(0, 0, drawn);
    return result;
}

// Figures and bars sit on a dark plate instead: an outline would fill the small counters of the
// digits and the gaps between the bars.
QImage onPlate(MenuBarStyle style, const MenuBarFigures& figures, const Tones& tones, int pixels)
{
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tones.outline);
    const qreal radius = pixels * 0.2;
    painter.drawRoundedRect(QRectF(0, 0, pixels, pixels), radius, radius);
    const int inset = std::max(1, static_cast<int>(std::lround(pixels * 0.08)));
    painter.drawImage(QPoint(inset, inset), picture(style, figures, tones, pixels - 2 * inset));
    return result;
}

} // namespace

QImage trayPicture(MenuBarStyle style, const MenuBarFigures& figures, int pixels)
{
    const Tones tones = trayTones();
    if (style == MenuBarStyle::cpuAndMemory || style == MenuBarStyle::graphs) return onPlate(style, figures, tones, pixels);
    // Inset so the outline stays inside the square.
    const int radius = std::max(1, static_cast<int>(std::lround(pixels / 22.0)));
    QImage padded(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        painter.drawImage(QPoint(radius, radius), picture(style, figures, tones, pixels - 2 * radius));
    }
    return withOutline(padded, tones.outline, radius);
}

QImage picture(MenuBarStyle style, const MenuBarFigures& figures, const Tones& tones, int pixels)
{
    const QColor& ink = tones.ink;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(ink);
    const QRectF square(0, 0, pixels, pixels);

    switch (style) {
    case MenuBarStyle::icon: Symbols::paint(painter, square, iconSymbol(figures.score), ink); break;
    case MenuBarStyle::score:
        // A solid heart with the score in the contrasting tone inside its body.
        Symbols::paint(painter, square, QStringLiteral("heart.fill"), ink);
        painter.setPen(tones.outline);
        drawCentred(painter, scaled(heartBody, pixels), QString::number(figures.score));
        break;
    case MenuBarStyle::cpuAndMemory: {
        // The two figures stacked: processor above, memory below, apart enough that their
        // outlines do not run together.
        const qreal half = pixels / 2.0;
        const qreal gap = pixels * 0.05;
        drawCentred(painter, QRectF(0, 0, pixels, half - gap), QStringLiteral("%1%").arg(figures.cpu));
        drawCentred(painter, QRectF(0, half + gap, pixels, half - gap), QStringLiteral("%1%").arg(figures.memory));
        break;
    }
    case MenuBarStyle::graphs: paintPixelGraph(painter, pixels, figures.cpuHistory, figures.memory, ink); break;
    }
    return image;
}

QIcon icon(MenuBarStyle style, const MenuBarFigures& figures)
{
    QIcon result;
    for (const int pixels : {22, 32, 48, 64}) result.addPixmap(QPixmap::fromImage(trayPicture(style, figures, pixels)));
    return result;
}

} // namespace orvalis::MenuBarLabel

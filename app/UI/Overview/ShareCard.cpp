/*
 * Turns one snapshot and health report into ShareCardContent, then paints it at fixed point
 * coordinates of a 1200 × 630 layout. make fills the content from shareCardStats and
 * shareCardApps; paintShareCard fills the background and draws two columns: on the left the brand
 * mark, the score ring, the label and the machine line, on the right a row of figures, a heading
 * and one row per app. renderShareCard allocates an image at twice the point size and sets its
 * device pixel ratio, so all painting code works in points. Colours come from cardPalette rather
 * than the window, so the card looks the same whatever widget renders it.
 */
#include "app/UI/Overview/ShareCard.h"

#include "Helper/Shared/Base/Numeric.h"
#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/ScoreRing.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

namespace orvalis {
namespace {

constexpr qreal margin = 56;
constexpr qreal columnGap = 48;
constexpr qreal leftWidth = 360;
constexpr qreal leftSpacing = 24;
constexpr qreal brandSymbol = 34;
constexpr qreal brandSpacing = 12;
constexpr qreal ringSize = 220;
constexpr qreal ringLineWidth = 22;
constexpr qreal blockSpacing = 28;
constexpr qreal statSpacing = 36;
constexpr qreal statLineSpacing = 4;
constexpr qreal appsSpacing = 14;
constexpr qreal appSpacing = 12;
constexpr qreal appIconSize = 32;
constexpr int maximumApps = 5;

// The card's own colours: its grey, its text, and the dark or light look for everything
// derived from them.
QPalette cardPalette(bool dark)
{
    // Each channel is 0.09 in the dark look and 0.97 in the light one, a near-black or near-white
    // grey.
    const QColor background = QColor::fromRgbF(dark ? 0.09f : 0.97f, dark ? 0.09f : 0.97f, dark ? 0.09f : 0.97f);
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    QPalette palette;
    // Background and text roles are set together so every colour the Style helpers derive from
    // this palette follows the card's look.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, background);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, text);
    return palette;
}

// Draws one line of text with its top at `y`; returns its width.
qreal drawLine(QPainter& painter, qreal x, qreal y, qreal width, const QString& text, const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    // Text wider than `width` ends in an ellipsis; the returned width is that of the shown text,
    // not of the original.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    painter.drawText(QRectF(x, y, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    return metrics.horizontalAdvance(shown);
}

qreal lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

QFont statLabelFont() { return Typography::font(18); }
QFont statValueFont() { return Typography::font(44, QFont::Bold); }
QFont statDetailFont() { return Typography::font(16); }

// One figure, leading-aligned; returns its width.
qreal paintStat(QPainter& painter, qreal x, qreal y, const ShareCardContent::Stat& stat, const QPalette& palette)
{
    // The stat's width is its widest line, so none of its three lines is elided; the one point
    // added in each drawLine gives slack against rounding.
    const qreal width = std::max({QFontMetricsF(statLabelFont()).horizontalAdvance(stat.label),
                                  QFontMetricsF(statValueFont()).horizontalAdvance(stat.value),
                                  QFontMetricsF(statDetailFont()).horizontalAdvance(stat.detail)});
    drawLine(painter, x, y, width + 1, stat.label, statLabelFont(), Style::secondaryText(palette));
    y += lineHeight(statLabelFont()) + statLineSpacing;
    drawLine(painter, x, y, width + 1, stat.value, statValueFont(), Style::primaryText(palette));
    y += lineHeight(statValueFont()) + statLineSpacing;
    drawLine(painter, x, y, width + 1, stat.detail, statDetailFont(), Style::secondaryText(palette));
    return width;
}

void paintLeftColumn(QPainter& painter, const ShareCardContent& content, const QPalette& palette)
{
    qreal y = margin;
    const QFont brandFont = Typography::font(30, QFont::Bold);
    // The brand row is as tall as the taller of the symbol and the text, and both are centred
    // vertically within it.
    const qreal brandHeight = std::max(brandSymbol, lineHeight(brandFont));
    // The filled square of the brand mark: the heart in white on a pink rounded square.
    paintGlyph(painter, QRectF(margin, y + (brandHeight - brandSymbol) / 2, brandSymbol, brandSymbol),
               QStringLiteral("heart.text.square.fill"), Style::color(Style::NamedColor::pink, palette));
    // The name starts 12 points after the 34-point symbol, at x 102, and its width is what is left
    // of the 360-point column: 360 − 46 = 314.
    const qreal brandX = margin + brandSymbol + brandSpacing;
    drawLine(painter, brandX, y + (brandHeight - lineHeight(brandFont)) / 2, leftWidth - (brandX - margin),
             QStringLiteral("Orvalis"), brandFont, Style::primaryText(palette));
    y += brandHeight + leftSpacing;

    // The ring is a 220-point square under the brand row, drawn with a 22-point line.
    paintScoreRing(painter, QRectF(margin, y, ringSize, ringSize), content.score, content.score, ringLineWidth, true,
                   palette);
    y += ringSize + leftSpacing;

    const QFont labelFont = Typography::font(30, QFont::DemiBold);
    drawLine(painter, margin, y, leftWidth, content.label, labelFont, Style::primaryText(palette));
    y += lineHeight(labelFont) + leftSpacing;

    // The machine line is elided to the column's 360 points, so a long computer or chip name
    // cannot run into the right column.
    drawLine(painter, margin, y, leftWidth, content.machine, Typography::font(18), Style::secondaryText(palette));
}

void paintRightColumn(QPainter& painter, const ShareCardContent& content, const QPalette& palette)
{
    // With these constants the right column starts at 56 + 360 + 48 = 464 and is 1200 − 56 − 464 =
    // 680 points wide.
    const qreal left = margin + leftWidth + columnGap;
    const qreal width = shareCardWidth - margin - left;
    qreal y = margin;

    qreal x = left;
    // Figures sit side by side, each moving x on by its own width plus 36 points; the row does not
    // wrap.
    for (const ShareCardContent::Stat& stat : content.stats) x += paintStat(painter, x, y, stat, palette) + statSpacing;
    // The figures' row height is three line heights plus two gaps, whatever the number of stats.
    y += lineHeight(statLabelFont()) + lineHeight(statValueFont()) + lineHeight(statDetailFont()) + 2 * statLineSpacing;
    y += blockSpacing;

    const QFont headingFont = Typography::font(18, QFont::Medium);
    drawLine(painter, left, y, width, L10n::tr("Top apps by memory"), headingFont, Style::secondaryText(palette));
    y += lineHeight(headingFont);

    const QFont nameFont = Typography::font(22);
    const QFont memoryFont = Typography::font(22, QFont::DemiBold);
    // Each app row is as tall as the larger of the 32-point icon and a name line; icon and text
    // are centred in it.
    const qreal rowHeight = std::max(appIconSize, lineHeight(nameFont));
    for (const ShareCardContent::App& app : content.apps) {
        y += appsSpacing;
        paintAppIcon(painter, QRectF(left, y + (rowHeight - appIconSize) / 2, appIconSize, appIconSize), app.bundlePath,
                     app.name, palette);
        const QString memory = Format::memory(double(app.memory));
        const QFontMetricsF memoryMetrics(memoryFont);
        const qreal memoryWidth = memoryMetrics.horizontalAdvance(memory);
        const qreal textY = y + (rowHeight - lineHeight(nameFont)) / 2;
        painter.setFont(memoryFont);
        painter.setPen(Style::primaryText(palette));
        // The memory figure is drawn first, right-aligned to the column's edge, so its width is
        // known before the name is placed.
        painter.drawText(QRectF(left + width - memoryWidth - 1, textY, memoryWidth + 1, lineHeight(memoryFont)),
                         Qt::AlignRight | Qt::AlignVCenter, memory);
        const qreal nameX = left + appIconSize + appSpacing;
        // The name gets the space from after the icon up to 12 points before the figure, so a long
        // name is elided instead of overlapping the memory.
        drawLine(painter, nameX, textY, left + width - memoryWidth - appSpacing - nameX, app.name, nameFont,
                 Style::primaryText(palette));
        y += rowHeight;
    }
}

} // namespace

QList<AppUsage> shareCardApps(const QList<AppUsage>& apps)
{
    QList<AppUsage> shown;
    // System apps are dropped before sorting, so the card's five rows come only from the others.
    for (const AppUsage& app : apps)
        if (!app.isSystem()) shown.append(app);
    sortByMemory(shown);
    // Truncating after the sort keeps the first five in memory order.
    if (shown.size() > maximumApps) shown.resize(maximumApps);
    return shown;
}

QList<ShareCardContent::Stat> shareCardStats(const SystemSnapshot& snapshot)
{
    const MemoryStats& memory = snapshot.memory;
    QList<ShareCardContent::Stat> stats{
        {L10n::tr("Memory"), Format::memory(double(memory.used())), L10n::format("of %@", Format::memory(double(memory.total)))},
        {QStringLiteral("CPU"), Format::percent(snapshot.cpu.total), L10n::plural(snapshot.cpu.perCore.size(), "%lld core", "%lld cores")},
    };
    if (snapshot.battery.present) {
        // A health that is no number shows a dash rather than a made-up figure.
        const auto health = checkedInteger<qint64>(snapshot.battery.health);
        stats.append({L10n::tr("Battery"), (health ? QString::number(*health) : QStringLiteral("\u2013")) + u'%',
                      L10n::tr("health")});
    }
    return stats;
}

ShareCardContent ShareCardContent::make(const SystemSnapshot& snapshot, const HealthReport& report,
                                        const QString& computerName, const QString& chipName)
{
    ShareCardContent content;
    content.score = report.score;
    content.label = report.label();
    // An empty computer name gives the generic "Computer" before the middle dot and chip name.
    content.machine = (computerName.isEmpty() ? L10n::tr("Computer") : computerName) + QStringLiteral(" \u00B7 ") + chipName;
    content.stats = shareCardStats(snapshot);
    for (const AppUsage& app : shareCardApps(snapshot.apps))
        content.apps.append({app.displayName(), app.bundlePath, app.memory()});
    return content;
}

void paintShareCard(QPainter& painter, const ShareCardContent& content, bool dark)
{
    // save and restore keep the render hints set here from leaking into a caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPalette palette = cardPalette(dark);
    // The whole card is filled first; the image is not cleared on creation, so this fill is what
    // makes every pixel opaque.
    painter.fillRect(QRectF(0, 0, shareCardWidth, shareCardHeight), palette.color(QPalette::Window));
    paintLeftColumn(painter, content, palette);
    paintRightColumn(painter, content, palette);
    painter.restore();
}

QImage renderShareCard(const ShareCardContent& content, bool dark)
{
    // 1200 × 630 points at scale 2 is 2400 × 1260 pixels; the device pixel ratio lets painting in
    // points cover all of them.
    QImage image(QSize(shareCardWidth, shareCardHeight) * shareCardScale, QImage::Format_ARGB32_Premultiplied);
    // A null image, from a failed allocation, is returned as it is; callers check isNull.
    if (image.isNull()) return image;
    image.setDevicePixelRatio(shareCardScale);
    QPainter painter(&image);
    paintShareCard(painter, content, dark);
    // The painter is ended before the image is returned, so all painting is complete in the
    // returned image.
    painter.end();
    return image;
}

QString shareCardFileName(const QDateTime& localTime)
{
    // The pattern is localizable; its digits are not.
    const QString stamp = QLocale::c().toString(localTime, L10n::tr("yyyy-MM-dd 'at' HH.mm.ss"));
    return QStringLiteral("Orvalis ") + stamp + QStringLiteral(".png");
}

} // namespace orvalis

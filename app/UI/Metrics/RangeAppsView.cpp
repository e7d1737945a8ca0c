/*
 * Paints a ranked list of apps from a stored range, one row each. Each row has the icon at the
 * left, the figure right-aligned in a fixed column, a meter bar just before the figure, and the
 * elided name filling the space between icon and meter. setApps stores the list, rebuilds the
 * spoken accessible name and asks for new geometry and a repaint. sizeHint and paintEvent read the
 * same list and row height, so the hinted height matches the painted rows.
 */
#include "app/UI/Metrics/RangeAppsView.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/AppList/AppListing.h"
#include "app/UI/Kit/AppIcon.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/Spoken.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvalis {
namespace {

using Typography::TextStyle;

constexpr qreal rowSpacing = 8;
constexpr qreal spacing = 10;
constexpr qreal iconSize = 22;
constexpr qreal meterWidth = 120;
constexpr qreal meterHeight = 6;
constexpr qreal figureWidth = 90;

qreal rowHeight()
{
    // A row is as tall as the taller of the icon and a line of body text, so neither is clipped.
    return std::max(iconSize, Typography::lineHeight(TextStyle::body));
}

} // namespace

RangeAppsView::RangeAppsView(Metric metric, Metric page, QWidget* parent) : QWidget(parent), metric_(metric), page_(page)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RangeAppsView::setApps(const QList<AppTotal>& apps)
{
    // An unchanged list returns early, skipping the accessible-name rebuild and the relayout.
    if (apps == apps_) return;
    apps_ = apps;
    // Read as the list it paints: each app with its figure.
    QStringList rows;
    for (const AppTotal& app : apps_)
        rows << spoken({app.displayName(), Format::value(app.value, metric_)});
    setAccessibleName(rows.join(QStringLiteral("; ")));
    // Needed because sizeHint's height follows the number of rows.
    updateGeometry();
    update();
}

double RangeAppsView::scale() const
{
    // The first app's value sets a full bar, so bars read correctly only when the list comes
    // heaviest first; an empty list passes no value to barScale.
    return AppListing::barScale(apps_.isEmpty() ? std::nullopt : std::optional(apps_.first().value));
}

QSize RangeAppsView::sizeHint() const
{
    // An empty list still reserves one row for the "Nothing recorded yet." text. For example,
    // three rows with a row height of 22 give 3·22 + 2·8 = 82 pixels.
    const qsizetype rows = apps_.isEmpty() ? 1 : apps_.size();
    return {300, qCeil(qreal(rows) * rowHeight() + qreal(rows - 1) * rowSpacing)};
}

void RangeAppsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    painter.setFont(Typography::font(TextStyle::body));
    if (apps_.isEmpty()) {
        painter.setPen(Style::secondaryText(colours));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, L10n::tr("Nothing recorded yet."));
        return;
    }
    const qreal height = rowHeight();
    const qreal right = width();
    const QColor meterColour = Style::withOpacity(Style::metricColor(page_, colours), Style::Opacity::listMeter);
    qreal y = 0;
    for (const AppTotal& app : apps_) {
        paintAppIcon(painter, QRectF(0, y + (height - iconSize) / 2, iconSize, iconSize), app.bundlePath, app.name, colours);
        const QRectF figure(right - figureWidth, y, figureWidth, height);
        const QRectF meter(figure.left() - spacing - meterWidth, y + (height - meterHeight) / 2, meterWidth, meterHeight);
        // The bar's fill is the app's value over the first app's, so the first row's bar is the
        // reference for the rest.
        paintMeterBar(painter, meter, app.value / scale(), meterColour, colours);
        painter.setPen(Style::primaryText(colours));
        painter.drawText(figure, Qt::AlignRight | Qt::AlignVCenter, Format::value(app.value, metric_));
        // The name gets what is left between the icon and the meter; the width clamps at zero when
        // the widget is too narrow for icon, meter and figure.
        const QRectF name(iconSize + spacing, y, std::max(0.0, meter.left() - spacing - iconSize - spacing), height);
        const QString shown = app.displayName();
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(painter.font()).elidedText(shown, Qt::ElideRight, name.width()));
        y += height + rowSpacing;
    }
}

} // namespace orvalis

#include "OrvalisWidget/Views/HealthWidgetView.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Provider/PageLink.h"
#include "OrvalisWidget/Views/HealthWidgetContent.h"
#include "app/UI/Kit/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvalis {
namespace {

constexpr qreal tintOpacity = 0.16;
constexpr int scoreWithoutSnapshot = 100;

} // namespace

void HealthWidgetView::paint(WidgetCanvas& canvas, const QRectF& rect) const
{
    PageLink{QStringLiteral("overview")}.paint(canvas, rect);

    QPainter& painter = canvas.painter();
    const QPalette& palette = canvas.palette();
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The base colour (white or near black) sets a widget off from the desktop's windows.
    painter.fillPath(shape, palette.color(QPalette::Base));
    // In the tinted look the colours are the desktop's, so only the full-colour look has the
    // score's glow from the top-left corner.
    if (!tinted) {
        const int score = entry.snapshot ? entry.snapshot->score : scoreWithoutSnapshot;
        const QColor colour = Style::color(Style::scoreColor(score), palette);
        QLinearGradient glow(rect.topLeft(), rect.center());
        glow.setColorAt(0, Style::withOpacity(colour, tintOpacity));
        glow.setColorAt(1, Style::withOpacity(colour, 0));
        painter.fillPath(shape, glow);
        // Texts must read where the glow is strongest too.
        canvas.setGround(Style::composited(Style::withOpacity(colour, tintOpacity), palette.color(QPalette::Base)));
    }
    painter.setClipPath(shape, Qt::IntersectClip);
    const QRectF content = rect.adjusted(contentMargin, contentMargin, -contentMargin, -contentMargin);
    HealthWidgetContent{family, tinted, entry.snapshot, entry.date}.paint(canvas, content);
    painter.restore();
}

} // namespace orvalis

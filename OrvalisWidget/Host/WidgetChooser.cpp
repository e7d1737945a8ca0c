/*
 * Builds the add-widget window: a title and description, then a row with one column per supported
 * family. Each column holds a scaled preview drawn from the given entry and an add button.
 * Pressing a button only emits familyChosen; adding the widget is up to whoever listens.
 */
#include "OrvalisWidget/Host/WidgetChooser.h"

#include "OrvalisWidget/Components/WidgetCanvas.h"
#include "OrvalisWidget/Views/HealthWidgetView.h"
#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/Palette.h"
#include "app/UI/Kit/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalis {

WidgetPreviewImage::WidgetPreviewImage(HealthEntry entry, WidgetFamily family, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), family_(family)
{
    // The preview is fixed at 0.6 of the family's size, so a family of 300 by 150 would give a 180
    // by 90 preview.
    setFixedSize(sizeHint());
}

QSize WidgetPreviewImage::sizeHint() const
{
    return (widgetSize(family_) * scale).toSize();
}

void WidgetPreviewImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter is scaled rather than the rectangle. The view therefore lays itself out at the
    // family's full size, as on the desktop, and only the drawing shrinks.
    painter.scale(scale, scale);
    WidgetCanvas canvas(painter, palette());
    HealthWidgetView{entry_, family_, false}.paint(canvas, QRectF(QPointF(0, 0), widgetSize(family_)));
}

WidgetChooser::WidgetChooser(HealthEntry preview, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(L10n::tr("Add Widget"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(6);
    auto* name = new QLabel(OrvalisWidget::displayName());
    name->setFont(Typography::font(Typography::TextStyle::title2, QFont::Bold));
    column->addWidget(name);
    auto* description = new QLabel(OrvalisWidget::description());
    description->setFont(Typography::font(Typography::TextStyle::body));
    description->setWordWrap(true);
    column->addWidget(description);
    column->addSpacing(12);

    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    for (const WidgetFamily family : OrvalisWidget::supportedFamilies()) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(10);
        // The stretch above pushes preview and button to the bottom of each cell, so the buttons
        // line up even though the previews differ in height.
        cell->addStretch();
        cell->addWidget(new WidgetPreviewImage(preview, family), 0, Qt::AlignHCenter);
        auto* add = new QPushButton(L10n::tr("Add Widget"));
        // The family is captured by value, so each button reports its own size.
        connect(add, &QPushButton::clicked, this, [this, family] { emit familyChosen(family); });
        cell->addWidget(add, 0, Qt::AlignHCenter);
        row->addLayout(cell);
    }
    column->addLayout(row);
}

} // namespace orvalis

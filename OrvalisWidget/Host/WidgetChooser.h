#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "OrvalisWidget/Provider/HealthEntry.h"
#include "OrvalisWidget/Views/WidgetFamily.h"
#endif

#include <QWidget>

namespace orvalis {

// The window that adds a widget: the widget's name and description, and each size drawn with
// the preview content, with a button that adds a widget of that size.
class WidgetChooser : public QWidget {
    Q_OBJECT
public:
    explicit WidgetChooser(HealthEntry preview, QWidget* parent = nullptr);

signals:
    void familyChosen(WidgetFamily family);
};

// One size drawn at a reduced scale.
class WidgetPreviewImage : public QWidget {
public:
    static constexpr qreal scale = 0.6;

    WidgetPreviewImage(HealthEntry entry, WidgetFamily family, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HealthEntry entry_;
    WidgetFamily family_;
};

} // namespace orvalis

/*
 * Widget that wraps paintSegmentedControl. Clicks, arrows, Home and End all go through
 * setSelectedIndex. That method drops invalid or unchanged indexes, then repaints, tells
 * accessibility clients the new label, and emits selectedIndexChanged, in that order. The first
 * picker constructed installs an accessibility factory. The factory presents every picker as a
 * combo box whose value is the selected label and whose description lists all the labels.
 */
#include "app/UI/Kit/SegmentedPicker.h"

#include "app/UI/Kit/FocusRing.h"
#include "app/UI/Kit/SegmentedControl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvalis {
namespace {

// Read as a list of choices named by the page, its value the choice made.
class SegmentedPickerAccessible final : public QAccessibleWidget {
public:
    explicit SegmentedPickerAccessible(SegmentedPicker* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto* picker = static_cast<const SegmentedPicker*>(widget());
        // QStringList::value returns an empty string when the selected index is out of range; the
        // constructor does not check it.
        if (kind == QAccessible::Value) return picker->labels().value(picker->selectedIndex());
        // The choices it offers, which a sighted user reads off its segments.
        if (kind == QAccessible::Description) return picker->labels().join(QStringLiteral(", "));
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    // Matches the Q_OBJECT class name, namespace included; the factory returns null for every
    // other class.
    if (className == QLatin1String("orvalis::SegmentedPicker") && object && object->isWidgetType())
        return new SegmentedPickerAccessible(static_cast<SegmentedPicker*>(object));
    return nullptr;
}

} // namespace

SegmentedPicker::SegmentedPicker(QStringList labels, qsizetype selected, int width, const QString& accessibleName,
                                 QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), selected_(selected), width_(width)
{
    // A function-local static, so the factory is installed once, on the first construction,
    // however many pickers are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(accessibleName);
    // Fixed to the given width and the shared control height, the same size sizeHint reports.
    setFixedSize(width_, segmentedControlHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void SegmentedPicker::setSelectedIndex(qsizetype index)
{
    // Reselecting the current segment emits nothing, and an index outside the labels is ignored.
    // Clicks and keys rely on this to drop -1 and the steps past either end.
    if (index == selected_ || index < 0 || index >= labels_.size()) return;
    selected_ = index;
    update();
    // The accessibility event carries the new label, matching what the Value text reports.
    QAccessibleValueChangeEvent changed(this, labels_.value(index));
    QAccessible::updateAccessibility(&changed);
    emit selectedIndexChanged(index);
}

QRect SegmentedPicker::segmentRectAt(qsizetype index) const
{
    return segmentRect(QRectF(rect()), index, labels_.size()).toAlignedRect();
}

QSize SegmentedPicker::sizeHint() const
{
    return {width_, segmentedControlHeight};
}

void SegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSegmentedControl(painter, QRectF(rect()), labels_, selected_, palette());
    // The focus ring's radius is a third of the control's height.
    if (showsFocusRing(*this)) paintFocusRing(painter, QRectF(rect()), segmentedControlHeight / 3.0, palette());
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A press outside the width maps to -1, which setSelectedIndex ignores.
    setSelectedIndex(segmentAt(event->position().x(), width(), labels_.size()));
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event)
{
    // The arrows step along the segments as they read, stopping at either end.
    const qsizetype forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    switch (event->key()) {
    // Stepping past either end gives an out-of-range index, which is ignored, so selection stops
    // there rather than wrapping.
    case Qt::Key_Left: setSelectedIndex(selected_ - forward); break;
    case Qt::Key_Right: setSelectedIndex(selected_ + forward); break;
    case Qt::Key_Home: setSelectedIndex(0); break;
    case Qt::Key_End: setSelectedIndex(labels_.size() - 1); break;
    // Other keys go to the base class unaccepted, so they can propagate, for example Tab for
    // focus.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace orvalis

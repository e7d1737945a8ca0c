#pragma once

#include "app/UI/Kit/FocusRing.h"

#include <QStringList>
#include <QWidget>

namespace orvalis {

// A segmented picker of fixed width over a few named options: one segment per label, in order,
// exactly one selected. Pages map the index to their own choices.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SegmentedPicker(QStringList labels, qsizetype selected, int width, const QString& accessibleName,
                    QWidget* parent = nullptr);

    qsizetype selectedIndex() const { return selected_; }
    const QStringList& labels() const { return labels_; }
    // Selects a segment and says so; an index outside the labels is ignored.
    void setSelectedIndex(qsizetype index);
    // The segment's area, for tests that click it.
    QRect segmentRectAt(qsizetype index) const;

    QSize sizeHint() const override;

signals:
    void selectedIndexChanged(qsizetype index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent*) override { updateFocusRing(*this); }
    void focusOutEvent(QFocusEvent*) override { updateFocusRing(*this); }

private:
    QStringList labels_;
    qsizetype selected_;
    int width_;
};

} // namespace orvalis

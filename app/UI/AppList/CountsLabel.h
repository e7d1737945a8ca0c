#pragma once

#include <QHash>
#include <QLabel>
#include <QSize>

namespace orvalis {

// A one-line plain-text label for counts that change on nearly every pass. Measuring a text
// lays it out and so does painting it: the size hints are remembered per text, and the text is
// drawn from the kept text pictures, on the pixels the label itself would paint. Anything but a
// plain, enabled, unframed, left-to-right line is left to the label.
class CountsLabel final : public QLabel {
public:
    explicit CountsLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Hints {
        QSize size;
        QSize minimum;
    };
    bool plainLine() const;
    const Hints& hints() const;

    mutable QHash<QString, Hints> hints_;
};

} // namespace orvalis

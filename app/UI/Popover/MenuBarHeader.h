#pragma once

#include "app/UI/Kit/PaintedButton.h"

#include <QString>

namespace orvalis {

// The popover's first row: the score ring, the score's label and the most pressing insight
// (or the all-clear). The whole row is one button.
class MenuBarHeader final : public PaintedButton {
public:
    static constexpr int ringSize = 52;
    static constexpr qreal ringLineWidth = 6;
    static constexpr int spacing = 14;
    static constexpr int maximumInsightLines = 2;

    explicit MenuBarHeader(QWidget* parent = nullptr);

    // An empty insight shows "Nothing needs your attention".
    void setContent(int score, const QString& label, const QString& insight);
    int score() const { return score_; }
    const QString& label() const { return label_; }
    // The line under the label as shown.
    const QString& insightText() const { return insight_; }
    // Lines the insight takes at the current width, at most maximumInsightLines.
    int insightLines() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal textWidth(int width) const;

    int score_ = 100;
    QString label_;
    QString insight_;
};

} // namespace orvalis

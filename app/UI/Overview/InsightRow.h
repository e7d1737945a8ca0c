#pragma once

#include "app/Core/Health/Insight.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace orvalis {

class ToneLabel;

// One "What to fix" row: the severity glyph, the insight's title and detail, the points it
// costs and, when the insight has one the page can carry out, its action button.
class InsightRow final : public QWidget {
public:
    using ActionHandler = std::function<void(const Insight::Action&)>;

    // `actionAvailable` false leaves the button out (an action this machine cannot take).
    InsightRow(const Insight& insight, bool actionAvailable, ActionHandler onAction, QWidget* parent = nullptr);

    const Insight& insight() const { return insight_; }
    QPushButton* actionButton() const { return actionButton_; }
    ToneLabel* penaltyLabel() const { return penalty_; }

private:
    Insight insight_;
    ToneLabel* penalty_ = nullptr;
    QPushButton* actionButton_ = nullptr;
};

// A hairline between rows, starting `inset` from the leading edge.
class InsetDivider final : public QWidget {
public:
    explicit InsetDivider(qreal inset, QWidget* parent = nullptr);
    qreal inset() const { return inset_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal inset_;
};

} // namespace orvalis

/*
 * Builds one insight row as a horizontal layout: severity glyph, a stretching column with
 * word-wrapped title and detail, the penalty label, and an optional action button. InsetDivider
 * paints a one-pixel separator from its inset to the right edge.
 */
#include "app/UI/Overview/InsightRow.h"

#include "app/UI/Kit/Glyph.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/ToneLabel.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Overview/OverviewTexts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalis {
namespace {

using Typography::TextStyle;
using Tone = ToneLabel::Tone;

constexpr qreal glyphSize = 28;
constexpr int rowPadding = 12;
constexpr int minimumGap = 12;

} // namespace

InsightRow::InsightRow(const Insight& insight, bool actionAvailable, ActionHandler onAction, QWidget* parent)
    : QWidget(parent), insight_(insight)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(rowPadding, rowPadding, rowPadding, rowPadding);
    row->setSpacing(12);

    const SeverityLook look = severityLook(insight.severity);
    // The glyph's colour is resolved from the palette once, when the row is built.
    row->addWidget(new Glyph(look.symbol, Style::color(look.color, palette()), glyphSize), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new ToneLabel(insight.title, Typography::font(TextStyle::body, QFont::DemiBold), Tone::primary);
    title->setWordWrap(true);
    auto* detail = new ToneLabel(insight.detail, Typography::font(TextStyle::callout), Tone::secondary);
    detail->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    // Stretch 1 gives the text column all spare width, keeping the penalty and button against the
    // right edge.
    row->addLayout(texts, 1);
    // Adds minimumGap less the row's own spacing, so the total gap before the penalty is
    // minimumGap; with both at 12 this adds 0.
    row->addSpacing(minimumGap - row->spacing());

    penalty_ = new ToneLabel(penaltyText(insight.penalty), Typography::font(13, QFont::DemiBold), Tone::secondary);
    row->addWidget(penalty_, 0, Qt::AlignVCenter);

    // The button exists only when the insight has an action and the machine can take it; otherwise
    // actionButton_ stays null.
    if (insight.action && actionAvailable) {
        actionButton_ = new QPushButton(actionTitle(*insight.action));
        actionButton_->setMinimumHeight(30);
        actionButton_->setCursor(Qt::PointingHandCursor);
        const Insight::Action action = *insight.action;
        // The action is copied into the lambda at construction; a null handler makes a click do
        // nothing.
        connect(actionButton_, &QPushButton::clicked, this, [action, onAction = std::move(onAction)] {
            if (onAction) onAction(action);
        });
        row->addWidget(actionButton_, 0, Qt::AlignVCenter);
    }
}

InsetDivider::InsetDivider(qreal inset, QWidget* parent) : QWidget(parent), inset_(inset)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InsetDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The line runs from the inset to the right edge, with its width clamped at zero when the
    // widget is narrower than the inset.
    painter.fillRect(QRectF(inset_, 0, std::max<qreal>(0, width() - inset_), 1), Style::separator(palette()));
}

} // namespace orvalis

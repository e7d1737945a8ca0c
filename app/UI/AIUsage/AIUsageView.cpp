/*
 * Builds the page's fixed widgets once, then refresh rewrites them from the store's summary, its
 * scanning flag and the clock's time. Store signals go through scheduleRefresh, which merges any
 * changes made before the event loop runs into one queued refresh, while a period change from the
 * picker refreshes at once. On each non-empty refresh, the model table and the project list are
 * built anew and swapped into their cards by replaceContent. Showing the page non-spontaneously
 * asks the store to refresh.
 */
#include "app/UI/AIUsage/AIUsageView.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/Model/AIUsageStore.h"
#include "app/UI/AIUsage/AIPeriodPicker.h"
#include "app/UI/AIUsage/TokenBarChart.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/ChartAccessibility.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/PageParts.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvalis {

namespace {

using Typography::TextStyle;

constexpr qreal chartHeight = 220;
constexpr int tileSpacing = 10;
constexpr int emptyMinimumHeight = 120;
constexpr int meterWidth = 120;
constexpr int costWidth = 80;

// Used for the figure columns and headers, so numbers line up on their right edge.
QLabel* rightAligned(const QString& text, const QFont& font)
{
    QLabel* label = PageParts::label(text, font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

AIUsageView::AIUsageView(AIUsageStore& store, const Clock& clock, QWidget* parent)
    : QWidget(parent), store_(store), clock_(clock)
{
    setObjectName(QStringLiteral("aiUsagePage"));
    buildFixedParts();
    connect(&store_, &AIUsageStore::summaryChanged, this, &AIUsageView::scheduleRefresh);
    connect(&store_, &AIUsageStore::isScanningChanged, this, &AIUsageView::scheduleRefresh);
    // An immediate refresh fills the page before any store signal arrives.
    refresh();
}

AIUsageView::~AIUsageView() = default;

void AIUsageView::buildFixedParts()
{
    QVBoxLayout* column = PageParts::scrollingPage(this);

    auto* captionRow = new QHBoxLayout;
    caption_ = PageParts::secondaryLabel({}, TextStyle::callout);
    caption_->setObjectName(QStringLiteral("caption"));
    picker_ = new AIPeriodPicker(period_);
    connect(picker_, &AIPeriodPicker::periodChanged, this, &AIUsageView::setPeriod);
    captionRow->addWidget(caption_, 0, Qt::AlignVCenter);
    captionRow->addStretch();
    captionRow->addWidget(picker_, 0, Qt::AlignVCenter);
    column->addLayout(captionRow);

    auto* tileRow = new QHBoxLayout;
    tileRow->setSpacing(tileSpacing);
    // Four tiles, because tiles() always returns three fixed tiles plus one Codex tile.
    for (int i = 0; i < 4; ++i) {
        auto* tile = new StatTile;
        tile->setObjectName(QStringLiteral("tile%1").arg(i + 1));
        tiles_.append(tile);
        tileRow->addWidget(tile, 1, Qt::AlignVCenter);
    }
    column->addLayout(tileRow);

    emptyCard_ = new Card({}, 16);
    emptyCard_->setObjectName(QStringLiteral("emptyCard"));
    emptyText_ = PageParts::secondaryLabel({}, TextStyle::body, true);
    emptyText_->setObjectName(QStringLiteral("emptyText"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setMinimumHeight(emptyMinimumHeight);
    emptyCard_->addContent(emptyText_);
    column->addWidget(emptyCard_);

    chartCard_ = new Card(L10n::tr("Tokens per day"), 16);
    chartCard_->setObjectName(QStringLiteral("chartCard"));
    chart_ = new TokenBarChart(chartHeight);
    exposeAsChart(chart_);
    chartCard_->addContent(chart_);
    column->addWidget(chartCard_);

    modelCard_ = new Card(L10n::tr("By model"), 16);
    modelCard_->setObjectName(QStringLiteral("modelCard"));
    column->addWidget(modelCard_);

    projectsCard_ = new Card(L10n::tr("Top projects"), 16);
    projectsCard_->setObjectName(QStringLiteral("projectsCard"));
    column->addWidget(projectsCard_);

    QLabel* footnote = PageParts::secondaryLabel(AIUsageFigures::footnote(), TextStyle::caption, true);
    footnote->setObjectName(QStringLiteral("footnote"));
    column->addWidget(footnote);
}

void AIUsageView::setPeriod(AIPeriod period)
{
    // Returns before touching the picker or refreshing, so a call with the current period does
    // nothing.
    if (period == period_) return;
    period_ = period;
    picker_->setPeriod(period);
    refresh();
}

void AIUsageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The page coming on screen, not its window returning from another desktop or a minimise.
    if (!event->spontaneous()) store_.refresh();
}

void AIUsageView::scheduleRefresh()
{
    // refresh clears the flag as it starts, so a change arriving after that queues another
    // refresh.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // Queued with this view as context, so the call runs after the current signal handling returns
    // and is dropped if the view is gone.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void AIUsageView::refresh()
{
    refreshQueued_ = false;
    const AIUsageSummary& summary = store_.summary();
    const bool scanning = store_.isScanning();
    const Date now = clock_.now();

    caption_->setText(AIUsageFigures::caption(summary, scanning));
    const QList<AIUsageFigures::Tile> tiles = AIUsageFigures::tiles(summary, period_, now);
    // Bounded by both lists, so a mismatch in counts leaves extra widgets unchanged rather than
    // indexing out of range.
    for (qsizetype i = 0; i < tiles_.size() && i < tiles.size(); ++i) {
        const AIUsageFigures::Tile& tile = tiles[i];
        const QColor tint = tile.tint ? Style::color(*tile.tint, palette()) : Style::primaryText(palette());
        tiles_[i]->setContent({tile.label, tile.value, tile.detail, tint});
    }

    // Emptiness depends on all the summary's rows, not on the chosen period. A period without
    // usage keeps the cards visible, with their "No usage in this period." texts.
    const bool empty = summary.rows.isEmpty();
    emptyCard_->setVisible(empty);
    emptyText_->setText(AIUsageFigures::emptyText(summary, scanning));
    for (Card* card : {chartCard_, modelCard_, projectsCard_}) card->setVisible(!empty);
    // When empty, the chart and tables keep their last contents while hidden.
    if (empty) return;

    TokenBarChart::Data chart;
    chart.points = AIUsageFigures::points(summary, period_, now);
    chart.days = AIUsageFigures::chartDays(period_);
    // Uses the same day count as points, so the chart's first day and its points agree.
    chart.firstDay = AIUsageSummary::startOfPeriod(chart.days, now);
    chart.stride = AIUsageFigures::axisStrideDays(period_);
    // Read as the days' totals, the bars' stacks summed.
    QMap<Date, double> days;
    // QMap keeps days in ascending order, and stacks on the same day are summed into that day's
    // total.
    for (const AIUsageFigures::DayPoint& point : chart.points) days[point.day] += double(point.tokens);
    QList<HistoryPoint> totals;
    for (auto day = days.cbegin(); day != days.cend(); ++day) totals.append({day.key(), day.value()});
    chart_->setAccessibleName(chartSummary(L10n::tr("Tokens per day"), totals,
                                           [](double tokens) { return Format::tokens(qint64(tokens)); }));
    chart_->setData(std::move(chart));
    replaceContent(modelCard_, modelTable_, modelTable(AIUsageFigures::modelRows(summary, period_, now)));
    replaceContent(projectsCard_, projectList_, projectList(AIUsageFigures::projectRows(summary, period_, now)));
}

void AIUsageView::replaceContent(Card* card, QWidget*& current, QWidget* next)
{
    // The first call finds no widget. An old one is taken out of the layout and hidden at once,
    // while deleteLater defers its deletion to the event loop.
    if (current) {
        card->contentLayout()->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    current = next;
    card->addContent(next);
}

QWidget* AIUsageView::modelTable(const QList<AIUsageFigures::ModelRow>& rows) const
{
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("modelTable"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);

    const QFont header = Typography::font(TextStyle::caption, QFont::DemiBold);
    const QStringList titles{L10n::tr("Model"),      L10n::tr("Input"),      L10n::tr("Output"),
                             L10n::tr("Cache write"), L10n::tr("Cache read"), L10n::tr("API-equivalent")};
    for (qsizetype column = 0; column < titles.size(); ++column) {
        // The model column is left-aligned, and the five figure columns are right-aligned.
        QLabel* title = column == 0 ? PageParts::label(titles[column], header) : rightAligned(titles[column], header);
        PageParts::setTextColor(title, Style::secondaryText(palette()));
        grid->addWidget(title, 0, int(column));
    }
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(Style::separator(palette()).name(QColor::HexArgb)));
    // The divider spans all six columns in row 1, so data rows start at row 2.
    grid->addWidget(divider, 1, 0, 1, int(titles.size()));

    const QFont body = Typography::font(TextStyle::body);
    int line = 2;
    for (const AIUsageFigures::ModelRow& row : rows) {
        auto* modelCell = new QWidget;
        auto* modelLine = new QHBoxLayout(modelCell);
        modelLine->setContentsMargins(0, 0, 0, 0);
        modelLine->setSpacing(6);
        modelLine->addWidget(PageParts::label(row.model, body));
        modelLine->addWidget(PageParts::secondaryLabel(row.tool, TextStyle::caption));
        modelLine->addStretch();
        grid->addWidget(modelCell, line, 0);
        int column = 1;
        // The four token figures fill columns 1 to 4, and the cost lands in column 5.
        for (const QString& figure : {row.input, row.output, row.cacheWrite, row.cacheRead})
            grid->addWidget(rightAligned(figure, body), line, column++);
        QLabel* cost = rightAligned(row.cost, body);
        // An unpriced model's text is drawn in the secondary colour, so it does not read as a
        // price.
        if (!row.priced) PageParts::setTextColor(cost, Style::secondaryText(palette()));
        grid->addWidget(cost, line, column);
        ++line;
    }
    if (rows.isEmpty()) {
        // The empty message sits on row 2, spanning every column under the divider.
        grid->addWidget(PageParts::secondaryLabel(L10n::tr("No usage in this period."), TextStyle::body), line, 0, 1,
                        int(titles.size()));
    }
    // Only the model column stretches, taking any extra width.
    grid->setColumnStretch(0, 1);
    return table;
}

QWidget* AIUsageView::projectList(const QList<AIUsageFigures::ProjectRow>& rows) const
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("projectList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // With no rows, the message is the list's only content, because the loop below adds nothing.
    if (rows.isEmpty())
        column->addWidget(PageParts::secondaryLabel(L10n::tr("No usage in this period."), TextStyle::body));

    const QFont body = Typography::font(TextStyle::body);
    const QColor purple = Style::color(Style::NamedColor::purple, palette());
    for (const AIUsageFigures::ProjectRow& row : rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        QLabel* folder = PageParts::symbol(QStringLiteral("folder.fill"), Style::withOpacity(purple, 0.8), 14);
        folder->setFixedWidth(20);
        folder->setAlignment(Qt::AlignCenter);
        line->addWidget(folder);
        line->addWidget(PageParts::label(row.name, body));
        line->addStretch();
        line->addWidget(PageParts::secondaryLabel(row.tokens, TextStyle::body));
        // The fraction comes from ProjectRow: 1 for the dearest project, and less for the others
        // in proportion to cost.
        auto* meter = new MeterBar(row.fraction, Style::withOpacity(purple, Style::Opacity::listMeter), 6);
        meter->setObjectName(QStringLiteral("projectMeter"));
        meter->setFixedWidth(meterWidth);
        line->addWidget(meter, 0, Qt::AlignVCenter);
        QLabel* cost = rightAligned(row.cost, body);
        cost->setFixedWidth(costWidth);
        line->addWidget(cost);
        column->addLayout(line);
    }
    return list;
}

} // namespace orvalis

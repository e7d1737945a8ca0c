/*
 * Builds and drives the tray popover. The constructor fills in default actions and lays out a
 * fixed header, a scrolling body (tile grid, top apps, dev servers, alerts) and a footer, creating
 * every tile and row widget once. refresh pulls a fresh State through env_.state, recomputes tiles
 * and lists, and shows or hides the pooled rows to match; fitHeight then sizes the panel to its
 * content, capped by heightLimit_, which fitInto sets from a screen. While the panel is shown, a
 * one-second timer repeats refresh, and hiding stops it. The stop-idle alert captures the idle
 * servers when it opens and acts on that capture only when that same alert finishes.
 */
#include "app/UI/Popover/MenuBarView.h"

#include "app/Core/Values/L10n.h"
#include "app/UI/Kit/PageParts.h"
#include "app/UI/Kit/PendingQuit.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Popover/MenuBarHeader.h"
#include "app/UI/Popover/MenuBarRows.h"
#include "app/UI/Popover/MenuBarTileView.h"
#include "app/UI/Popover/MenuBarTiles.h"
#include "app/UI/Popover/MetricPicker.h"
#include "app/UI/Popover/PopoverPlacement.h"
#include "app/UI/Texts/PageTexts.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace orvalis {
namespace {

// refresh fills only as many tile widgets as menuBarTiles returns, up to this count; the grid puts
// two in each row.
constexpr int tileCount = 8;
constexpr int footerIconSize = 16;

// Only the frameless form closes itself when it loses focus (event() tests FramelessWindowHint),
// so the plain tool window used where placement is impossible stays open until dismissed.
Qt::WindowFlags popoverWindowFlags()
{
    if (PopoverPlacement::canPlaceWindows())
        return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return Qt::Tool;
}

// The pixmap is drawn once in the palette's primary text colour at the time of the call.
QIcon symbolIcon(const QString& symbol, const QPalette& palette)
{
    return QIcon(Symbols::pixmap(symbol, Style::primaryText(palette), footerIconSize, 2));
}

// Margins are zeroed so the callers alone decide the outer padding, as the constructor does for
// the panel.
QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// Without a parent the view is a top-level popover; with one it is a plain child, and the
// isWindow() checks below then skip hiding on navigation or Escape and skip the border.
MenuBarView::MenuBarView(Environment environment, QWidget* parent)
    : QWidget(parent, parent ? Qt::Widget : popoverWindowFlags()), env_(std::move(environment)),
      metric_(MenuBarLists::initialMetric)
{
    // These three get defaults so later code calls them without checks; the other callbacks stay
    // optional and are tested at each use.
    if (!env_.clock) env_.clock = &Clock::system();
    if (!env_.openUrl) env_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!env_.terminate) env_.terminate = [] { QCoreApplication::quit(); };
    setWindowTitle(QStringLiteral("Orvalis"));
    setAttribute(Qt::WA_TranslucentBackground, false);

    // Created before anything can deactivate the window, because event() asks it whether a quit
    // alert is up.
    quitConfirmation_ = new QuitConfirmation(this);
    auto* layout = column(this, sectionSpacing);
    layout->setContentsMargins(padding, padding, padding, padding);

    header_ = new MenuBarHeader(this);
    connect(header_, &QAbstractButton::clicked, this, [this] { openPage(SidebarItem::overview); });
    layout->addWidget(header_);

    // Between the header and the footer everything scrolls, so on a short screen the panel is
    // cut to the screen and the footer stays in reach.
    body_ = new QWidget;
    body_->setAutoFillBackground(false);
    auto* bodyLayout = column(body_, sectionSpacing);
    bodyLayout->addWidget(makeTileGrid());
    bodyLayout->addWidget(makeTopApps());
    bodyLayout->addWidget(makeDevServers());
    bodyLayout->addWidget(makeRecentAlerts());
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable body tracks the viewport's width, and with the horizontal bar off it stays at
    // the panel's inner width, the width naturalHeight measures with.
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(body_);
    scroller_->viewport()->setAutoFillBackground(false);
    // A slim bar on the panel's own background rather than the theme's arrowed one.
    const QColor handle = Style::tertiaryText(palette());
    scroller_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0 0 0 2px; }"
                       "QScrollBar::handle:vertical { background: rgba(%1,%2,%3,%4); border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(handle.red())
            .arg(handle.green())
            .arg(handle.blue())
            .arg(handle.alpha()));
    // Stretch 1 gives the scroller whatever the fixed height leaves after the header and footer
    // take their natural heights.
    layout->addWidget(scroller_, 1);
    layout->addWidget(makeFooter());

    // Created stopped: showEvent starts it and hideEvent stops it, so the state is polled every
    // second only while the panel is visible.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &MenuBarView::refresh);

    setFixedWidth(panelWidth);
    // Gives the panel content and a fitted height before it is first shown.
    refresh();
}

MenuBarView::~MenuBarView() = default;

QWidget* MenuBarView::makeTileGrid()
{
    auto* grid = new QWidget(body_);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gridSpacing);
    for (int i = 0; i < tileCount; ++i) {
        auto* tile = new MenuBarTileView(grid);
        // The tile's item is read at click time, so a tile opens the page of whatever content the
        // last refresh gave it; index 5 lands in row 2, column 1.
        connect(tile, &QAbstractButton::clicked, this, [this, tile] { openPage(tile->tile().item); });
        layout->addWidget(tile, i / 2, i % 2);
        tileViews_.append(tile);
    }
    return grid;
}

QWidget* MenuBarView::makeTopApps()
{
    auto* section = new QWidget(body_);
    auto* layout = column(section, 8);
    // Starts on metric_; a later pick goes through setMetric, which reorders the rows from the
    // state already held rather than reading new state.
    picker_ = new MetricPicker(MenuBarLists::pickerMetrics(), metric_, section);
    connect(picker_, &MetricPicker::selectedChanged, this, [this](Metric metric) { setMetric(metric); });
    layout->addWidget(picker_);
    for (int i = 0; i < MenuBarLists::topAppCount; ++i) {
        auto* row = new TopAppRowView(section);
        connect(row, &TopAppRowView::quitRequested, this, &MenuBarView::confirmQuit);
        layout->addWidget(row);
        appRows_.append(row);
    }
    return section;
}

QWidget* MenuBarView::makeDevServers()
{
    serversSection_ = new QWidget(body_);
    auto* layout = column(serversSection_, 6);
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    headerRow->addWidget(new SectionLabel(QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                          L10n::tr("Dev servers"), serversSection_));
    headerRow->addStretch(1);
    // Starts without text; refresh writes the idle count into it every time.
    stopIdleButton_ = PageParts::capsuleButton(QString(), Style::color(Style::NamedColor::orange, palette()));
    stopIdleButton_->setParent(serversSection_);
    connect(stopIdleButton_, &QPushButton::clicked, this, &MenuBarView::requestStopIdle);
    headerRow->addWidget(stopIdleButton_);
    layout->addLayout(headerRow);
    // Servers beyond this pool are not given rows; the "and N more" button counts them and opens
    // the dev servers page.
    for (int i = 0; i < MenuBarLists::shownServerCount; ++i) {
        auto* row = new DevServerRowView(serversSection_);
        connect(row, &DevServerRowView::openRequested, this, [this](const QUrl& url) { env_.openUrl(url); });
        layout->addWidget(row);
        serverRows_.append(row);
    }
    moreButton_ = new QPushButton(serversSection_);
    moreButton_->setFlat(true);
    moreButton_->setCursor(Qt::PointingHandCursor);
    moreButton_->setFont(Typography::font(Typography::TextStyle::caption));
    moreButton_->setStyleSheet(QStringLiteral("QPushButton { color: palette(highlight); border: none; padding: 0; text-align: left; }"));
    connect(moreButton_, &QPushButton::clicked, this, [this] { openPage(SidebarItem::devServers); });
    layout->addWidget(moreButton_, 0, Qt::AlignLeft);
    return serversSection_;
}

QWidget* MenuBarView::makeRecentAlerts()
{
    alertsSection_ = new QWidget(body_);
    auto* layout = column(alertsSection_, 6);
    layout->addWidget(new SectionLabel(QStringLiteral("bell.fill"), L10n::tr("Recent alerts"), alertsSection_));
    for (int i = 0; i < MenuBarLists::shownAlertCount; ++i) {
        // The rows keep the clock by reference; the constructor has already put the system clock
        // into env_.clock when none was given, before this builder runs.
        auto* row = new AlertRowView(*env_.clock, alertsSection_);
        layout->addWidget(row);
        alertRows_.append(row);
    }
    return alertsSection_;
}

QWidget* MenuBarView::makeFooter()
{
    auto* footer = new QWidget(this);
    // Kept so naturalHeight can measure the footer's layout.
    footer_ = footer;
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    openButton_ = new QPushButton(L10n::tr("Open Orvalis"), footer);
    openButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openButton_->setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 7px; padding: 5px 14px; font-weight: 600; }"));
    connect(openButton_, &QPushButton::clicked, this, [this] { openPage(SidebarItem::overview); });
    layout->addWidget(openButton_);
    layout->addStretch(1);

    settingsButton_ = new QToolButton(footer);
    settingsButton_->setIcon(symbolIcon(QStringLiteral("gearshape.fill"), palette()));
    // The panel hides before Settings opens.
    const auto openSettings = [this] {
        hide();
        if (env_.openSettings) env_.openSettings();
    };
    // Where the package manager brings the app's updates there is nothing to check: the button
    // opens the settings, as the settings show no updates switch.
    if (env_.checkForUpdates) {
        settingsButton_->setToolTip(L10n::tr("Settings and updates"));
        // InstantPopup makes a click open the menu straight away instead of running a default
        // action.
        settingsButton_->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(settingsButton_);
        menu->addAction(L10n::tr("Settings\u2026"), this, openSettings);
        // checkAction_ stays null in the other branch, which is why refresh tests it before
        // enabling it.
        checkAction_ = menu->addAction(L10n::tr("Check for Updates\u2026"), this, [this] { env_.checkForUpdates(); });
        settingsButton_->setMenu(menu);
    } else {
        settingsButton_->setToolTip(L10n::tr("Settings"));
        connect(settingsButton_, &QToolButton::clicked, this, openSettings);
    }
    settingsButton_->setAccessibleName(settingsButton_->toolTip());
    layout->addWidget(settingsButton_);

    quitButton_ = new QToolButton(footer);
    quitButton_->setIcon(symbolIcon(QStringLiteral("power"), palette()));
    quitButton_->setToolTip(L10n::tr("Quit Orvalis"));
    quitButton_->setAccessibleName(quitButton_->toolTip());
    // Ends the whole application at once, with no confirmation, unlike quitting a single app from
    // a row.
    connect(quitButton_, &QToolButton::clicked, this, [this] { env_.terminate(); });
    layout->addWidget(quitButton_);
    return footer;
}

void MenuBarView::refresh()
{
    // Without a state callback, state_ keeps its last value (a default State at first), so the
    // redraw still runs against the new time.
    if (env_.state) state_ = env_.state();
    const Date now = env_.clock->now();

    header_->setContent(state_.score, state_.scoreLabel, state_.firstInsight);

    // A tile with a series gets that metric's live history; a metric missing from live yields an
    // empty list through QHash::value.
    const QList<MenuBarTile> tiles = menuBarTiles(state_.snapshot, state_.sensors, state_.ai, now);
    for (qsizetype i = 0; i < tiles.size() && i < tileViews_.size(); ++i) {
        const MenuBarTile& tile = tiles[i];
        tileViews_[i]->setTile(tile, tile.series ? state_.live.value(*tile.series) : QList<HistoryPoint>{});
    }

    refreshTopApps();

    const MenuBarLists::DevServerList servers = MenuBarLists::devServers(state_.projects, now);
    // Texts are written even while their widgets are hidden, so a later show needs no extra step.
    serversSection_->setVisible(!servers.servers.isEmpty());
    stopIdleButton_->setVisible(!servers.idle.isEmpty());
    stopIdleButton_->setText(L10n::format("Stop %lld idle\u2026", qint64(servers.idle.size())));
    const QList<DevServer> shownServers = servers.shown();
    // Each pooled row is either filled or hidden: with three rows and two shown servers, rows 0
    // and 1 get servers and row 2 is hidden.
    for (qsizetype i = 0; i < serverRows_.size(); ++i) {
        serverRows_[i]->setVisible(i < shownServers.size());
        if (i < shownServers.size()) serverRows_[i]->setServer(shownServers[i], now);
    }
    moreButton_->setVisible(servers.more() > 0);
    moreButton_->setText(L10n::format("and %lld more", qint64(servers.more())));

    alertsSection_->setVisible(!state_.alerts.isEmpty());
    // Alerts arrive newest first, so the rows take the newest ones and any beyond the pool are
    // left out.
    for (qsizetype i = 0; i < alertRows_.size(); ++i) {
        alertRows_[i]->setVisible(i < state_.alerts.size());
        if (i < state_.alerts.size()) alertRows_[i]->setAlert(state_.alerts[i]);
    }

    if (checkAction_) checkAction_->setEnabled(state_.canCheckForUpdates);
    // Runs after every visibility change above, since hidden rows change the natural height.
    fitHeight();
}

void MenuBarView::refreshTopApps()
{
    const QList<MenuBarLists::TopAppRow> rows = MenuBarLists::topApps(state_.snapshot.apps, metric_);
    for (qsizetype i = 0; i < appRows_.size(); ++i) {
        appRows_[i]->setVisible(i < rows.size());
        if (i < rows.size()) appRows_[i]->setRow(rows[i], metric_);
    }
}

int MenuBarView::naturalHeight() const
{
    // invalidate and activate make the layout recompute after rows were shown or hidden;
    // heightForWidth is used when children wrap text to the width.
    const auto heightOf = [](QLayout* layout, int width) {
        layout->invalidate();
        layout->activate();
        return layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    };
    // Inner width 360 − 2·16 = 328; the base is two paddings plus the two section gaps between
    // header, body and footer: 32 + 28 = 60.
    const int inner = panelWidth - 2 * padding;
    int height = 2 * padding + 2 * sectionSpacing;
    height += header_->heightForWidth(inner);
    height += heightOf(body_->layout(), inner);
    height += heightOf(footer_->layout(), inner);
    return height;
}

void MenuBarView::fitInto(const QRect& available)
{
    // A 900-pixel free height gives 900 − 2·4 = 892; a 200-pixel one gives 192, raised to the 240
    // minimum.
    heightLimit_ = std::max(minimumPanelHeight, available.height() - 2 * PopoverPlacement::gap);
    fitHeight();
}

void MenuBarView::fitHeight()
{
    // Styles and style sheets settle the parts' sizes when polished; measure after that.
    ensurePolished();
    // Up to the limit everything shows; above it the height is capped and the scroller absorbs the
    // rest.
    setFixedSize(panelWidth, std::min(naturalHeight(), heightLimit_));
}

Metric MenuBarView::metric() const
{
    return metric_;
}

void MenuBarView::setMetric(Metric metric)
{
    // metric_ is set before the picker is updated, so if setSelected reports the change back
    // through selectedChanged, the repeated call stops here.
    if (metric == metric_) return;
    metric_ = metric;
    picker_->setSelected(metric);
    refreshTopApps();
}

void MenuBarView::confirmQuit(const AppUsage& app, bool force)
{
    quitConfirmation_->request(PageTexts::quitRequest(app, force, [this](const AppUsage& quitting, bool forced) {
        // env_.quit may be absent, in which case a confirmed request does nothing.
        if (env_.quit) env_.quit(quitting, forced);
    }));
}

void MenuBarView::requestStopIdle()
{
    // Closing the earlier alert finishes it while it is still stopIdleBox_, so it ends as declined
    // before the new capture replaces stopIdle_.
    if (stopIdleBox_) stopIdleBox_->close();
    stopIdle_ = MenuBarLists::devServers(state_.projects, env_.clock->now()).idle;

    auto* box = new QMessageBox(this);
    // The box deletes itself when closed, and the QPointer in stopIdleBox_ then reads null.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not block; the answer arrives through finished.
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(PageTexts::stopIdleTitle(*stopIdle_));
    box->setInformativeText(PageTexts::stopIdleMessage(*stopIdle_));
    QPushButton* cancel = box->addButton(L10n::tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* stopAll = box->addButton(L10n::tr("Stop All"), QMessageBox::DestructiveRole);
    fitSentences(box, 400);
    // Both Enter and Escape choose Cancel, so no key stops servers without an explicit click on
    // Stop All.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, stopAll] {
        // A finished signal from a box that is no longer the tracked one is ignored.
        if (box == stopIdleBox_) finishStopIdle(box->clickedButton() == stopAll);
    });
    stopIdleBox_ = box;
    box->open();
}

void MenuBarView::finishStopIdle(bool confirmed)
{
    stopIdleBox_ = nullptr;
    // The servers shown in the alert, even when the list has changed since.
    const QList<DevServer> captured = std::exchange(stopIdle_, std::nullopt).value_or(QList<DevServer>{});
    if (!confirmed || !env_.stop) return;
    for (const DevServer& server : captured) env_.stop(server);
}

namespace {

// The rows on screen: none while their section (when given) is hidden.
template <class Row>
QList<Row*> visibleRows(const QWidget* section, const QList<Row*>& rows)
{
    QList<Row*> visible;
    // isHidden checks only a widget's own flag, not its ancestors', so rows of a hidden section
    // would still count without this check.
    if (section && section->isHidden()) return visible;
    for (Row* row : rows)
        if (!row->isHidden()) visible.append(row);
    return visible;
}

} // namespace

QList<TopAppRowView*> MenuBarView::visibleAppRows() const
{
    // The app rows sit in no section that can be hidden, so only each row's own flag decides.
    return visibleRows(nullptr, appRows_);
}

QList<DevServerRowView*> MenuBarView::visibleServerRows() const
{
    return visibleRows(serversSection_, serverRows_);
}

QList<AlertRowView*> MenuBarView::visibleAlertRows() const
{
    return visibleRows(alertsSection_, alertRows_);
}

void MenuBarView::openPage(SidebarItem item)
{
    // An embedded view stays where it is; only the popover closes when it navigates.
    if (isWindow()) hide();
    if (env_.show) env_.show(item);
}

void MenuBarView::toggle(const QRect& anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    // Clicking the tray icon first takes the focus from the open panel, which closes it; the
    // click itself must then not open it again.
    if (closedByClickElsewhere_.isValid() && closedByClickElsewhere_.elapsed() < reopenGuardMilliseconds) {
        // The guard is used once, so a later tray click opens the panel normally.
        closedByClickElsewhere_.invalidate();
        return;
    }
    popUp(anchor);
}

void MenuBarView::popUp(const QRect& anchor)
{
    refresh();
    if (PopoverPlacement::canPlaceWindows()) {
        const QPoint cursor = QCursor::pos();
        // The screen is chosen by the anchor's centre when the anchor is usable, else by the
        // pointer, and falls back to the primary screen.
        QScreen* screen = QGuiApplication::screenAt(anchor.isValid() && !anchor.isEmpty() ? anchor.center() : cursor);
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            // The height is fitted before moving, because origin places the panel by its final
            // size.
            fitInto(screen->availableGeometry());
            move(PopoverPlacement::origin(anchor, size(), screen->availableGeometry(), cursor));
        }
    } else if (const QScreen* screen = this->screen()) {
        // Where windows cannot be placed, only the height is capped; the window manager chooses
        // the position.
        fitInto(screen->availableGeometry());
    }
    QWidget::show();
    raise();
    // Activation gives the window focus, and losing that focus later is what closes the frameless
    // panel.
    activateWindow();
    // The keyboard starts at the first thing the panel offers, its header.
    header_->setFocus(Qt::PopupFocusReason);
}

void MenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Back to the fast cadence while the panel is on screen.
    if (env_.wake) env_.wake();
    // Also covers shows that do not go through popUp; the timer then keeps refreshing every
    // second.
    refresh();
    ticker_->start();
}

void MenuBarView::hideEvent(QHideEvent* event)
{
    // Stops polling as soon as the panel leaves the screen.
    ticker_->stop();
    QWidget::hideEvent(event);
}

bool MenuBarView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        // A click elsewhere closes the panel, but not while one of its own alerts is up.
        if (isVisible() && isWindow() && windowFlags().testFlag(Qt::FramelessWindowHint) && !quitConfirmation_->box()
            && !stopIdleBox_) {
            // Records the close time that toggle compares with reopenGuardMilliseconds.
            closedByClickElsewhere_.start();
            hide();
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isWindow()) {
            hide();
            // Escape is consumed here so it closes only the popover and goes no further.
            return true;
        }
        break;
    default: break;
    }
    return QWidget::event(event);
}

void MenuBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), Style::systemBackground(pal));
    if (isWindow()) {
        // The half-pixel inset puts the 1-pixel border on pixel centres just inside the widget's
        // edge.
        painter.setPen(QPen(Style::separator(pal), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace orvalis

/*
 * Shows the model's dev projects as cards and keeps them current. Each projectsChanged signal
 * calls rebuild(), which compares a shape string of what is listed with the one last shown; it
 * then either builds the whole page again or only rewrites the figure labels kept in shown_. A
 * stop first goes through the QuitConfirmation; once confirmed, it calls AppModel::stop, keeps the
 * wording in stopped_ and rebuilds. Because stopped_ is part of the shape, the result line appears
 * on a new page. The clock and URL opener come from Environment, which falls back to the system
 * clock and QDesktopServices.
 */
#include "app/UI/DevServers/DevServersView.h"

#include "app/Core/Values/Format.h"
#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/DevServers/DevServerTexts.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/PageParts.h"
#include "app/UI/Kit/PendingQuit.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Texts/PageTexts.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvalis {

using Typography::TextStyle;

// Passes an empty Environment; the other constructor fills in the defaults.
DevServersView::DevServersView(AppModel& model, QWidget* parent) : DevServersView(model, Environment{}, parent) {}

DevServersView::DevServersView(AppModel& model, Environment environment, QWidget* parent)
    : QWidget(parent), model_(model), env_(std::move(environment))
{
    // The defaults must be set before rebuild() below reads env_.clock.
    if (!env_.clock) env_.clock = &Clock::system();
    if (!env_.openUrl) env_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("devServersPage"));

    // content_ must exist before the first rebuild, which adds every card to it.
    content_ = PageParts::scrollingPage(this);
    confirmation_ = new QuitConfirmation(this);
    connect(&model_, &AppModel::projectsChanged, this, &DevServersView::rebuild);
    // built_ is still false here, so this first call always builds the full page.
    rebuild();
}

DevServersView::~DevServersView() = default;

QString DevServersView::shapeOf(const QList<DevProject>& projects, const QList<DevServer>& idle) const
{
    // The shape holds stopped_, the idle pids (they decide whether the idle card exists), and each
    // project's name, count and servers' pid, name, folder and ports. Memory and status text stay
    // out, so a change in them alone is updated in place.
    QStringList parts{stopped_};
    for (const DevServer& server : idle) parts << QString::number(server.pid);
    for (const DevProject& project : projects) {
        parts << QStringLiteral("|") << project.name << DevServerTexts::serverCount(project);
        for (const DevServer& server : project.servers) {
            parts << QString::number(server.pid) << server.name << server.directory << DevServerTexts::rowPorts(server);
        }
    }
    // Fields are joined with U+001F, so names "ab", "c" and "a", "bc" give different shapes.
    return parts.join(QChar(0x1f));
}

void DevServersView::rebuild()
{
    const Date now = env_.clock->now();
    const QList<DevProject>& projects = model_.projects();
    const QList<DevServer> idle = DevServerTexts::idle(projects, now);
    const QString shape = shapeOf(projects, idle);
    if (!built_ || shape != shownShape_) {
        shownShape_ = shape;
        built_ = true;
        build(projects, now);
        return;
    }
    // The same servers: only their figures may have moved. A label given its own text again
    // repaints nothing.
    if (shown_.idleTitle) shown_.idleTitle->setText(DevServerTexts::idleTitle(idle));
    if (shown_.idleDetail) shown_.idleDetail->setText(DevServerTexts::idleDetail(idle));
    // projectMemory holds one label per project card in page order; equal shapes mean the same
    // projects, and the bound on both sizes keeps the index valid regardless.
    for (qsizetype i = 0; i < projects.size() && i < shown_.projectMemory.size(); ++i)
        shown_.projectMemory[i]->setText(Format::memory(double(DevServerTexts::memory(projects[i].servers))));
    for (const DevProject& project : projects) {
        for (const DevServer& server : project.servers) {
            // value() gives nullptr for a pid without a label, so such a server is skipped.
            if (QLabel* status = shown_.status.value(server.pid)) showStatus(status, server, now);
            if (QLabel* memory = shown_.memory.value(server.pid)) memory->setText(Format::memory(double(server.memory)));
        }
    }
}

void DevServersView::showStatus(QLabel* status, const DevServer& server, Date now) const
{
    status->setText(DevServerTexts::status(server, now));
    // Idle servers are shown in orange and all others in the secondary text colour.
    const QColor color = isIdle(server, now) ? Style::color(Style::NamedColor::orange, palette())
                                             : Style::secondaryText(palette());
    // The colour is set only when it differs, so a scan that keeps a row's state leaves its
    // palette alone.
    if (status->palette().color(QPalette::WindowText) != color) PageParts::setTextColor(status, color);
}

void DevServersView::build(const QList<DevProject>& projects, Date now)
{
    PageParts::clear(content_);
    // shown_ is emptied so that it holds only the labels this build creates.
    shown_ = {};
    const QList<DevServer> idle = DevServerTexts::idle(projects, now);

    // From top to bottom: the idle summary, the last stop's result, then the empty state or the
    // project cards. The closing stretch keeps the cards at the top.
    if (!idle.isEmpty()) content_->addWidget(idleSummary(idle));
    if (!stopped_.isEmpty()) {
        content_->addWidget(PageParts::symbolLine(QStringLiteral("checkmark.circle.fill"), stopped_,
                                                  Style::color(Style::NamedColor::green, palette()),
                                                  QStringLiteral("stopResult")));
    }
    if (projects.isEmpty()) content_->addWidget(emptyState());
    for (const DevProject& project : projects) content_->addWidget(projectCard(project, now));
    content_->addStretch();
}

QWidget* DevServersView::idleSummary(const QList<DevServer>& idle)
{
    auto* card = new Card(QString(), 16);
    card->setObjectName(QStringLiteral("idleSummary"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(PageParts::symbol(QStringLiteral("moon.zzz.fill"),
                                     Style::color(Style::NamedColor::orange, palette()), 17));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Both labels are kept so that rebuild() can reword the idle card without building it again.
    shown_.idleTitle = PageParts::label(DevServerTexts::idleTitle(idle), Typography::font(TextStyle::headline));
    shown_.idleDetail = PageParts::secondaryLabel(DevServerTexts::idleDetail(idle), TextStyle::body, true);
    texts->addWidget(shown_.idleTitle);
    texts->addWidget(shown_.idleDetail);
    row->addLayout(texts, 1);
    auto* stopAll = PageParts::button(L10n::tr("Stop All Idle…"));
    stopAll->setObjectName(QStringLiteral("stopAllIdle"));
    connect(stopAll, &QPushButton::clicked, this, &DevServersView::askToStopAllIdle);
    row->addWidget(stopAll);
    card->contentLayout()->addLayout(row);
    return card;
}

QWidget* DevServersView::emptyState()
{
    auto* card = new Card(QString(), 16);
    card->setObjectName(QStringLiteral("emptyState"));
    card->addContent(PageParts::emptyState(
        QStringLiteral("terminal"), L10n::tr("No dev servers running"),
        L10n::tr("Anything you start from a project folder that listens on a port shows up here, grouped by project."),
        palette()));
    return card;
}

QWidget* DevServersView::projectCard(const DevProject& project, Date now)
{
    auto* card = new Card(QString(), 16);
    card->setObjectName(QStringLiteral("project"));
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(PageParts::symbol(QStringLiteral("folder.fill"), Style::secondaryText(palette()), 15));
    header->addWidget(PageParts::label(project.name, Typography::font(TextStyle::headline)));
    header->addWidget(PageParts::secondaryLabel(DevServerTexts::serverCount(project), TextStyle::body));
    header->addStretch();
    QLabel* memory = PageParts::secondaryLabel(Format::memory(double(DevServerTexts::memory(project.servers))),
                                               TextStyle::body);
    // Labels are appended in project order, the order rebuild() indexes them by.
    shown_.projectMemory.append(memory);
    header->addWidget(memory);
    card->contentLayout()->addLayout(header);
    for (const DevServer& server : project.servers) card->addContent(serverRow(server, now));
    return card;
}

QWidget* DevServersView::serverRow(const DevServer& server, Date now)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("server-%1").arg(server.pid));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);

    auto* ports = PageParts::label(DevServerTexts::rowPorts(server), Typography::monospaced(13));
    ports->setObjectName(QStringLiteral("ports"));
    PageParts::setTextColor(ports, Style::color(Style::NamedColor::teal, palette()));
    ports->setFixedWidth(90);
    layout->addWidget(ports);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(PageParts::label(server.name, Typography::font(TextStyle::body, QFont::Medium)));
    auto* status = PageParts::label(QString(), Typography::font(TextStyle::caption));
    status->setObjectName(QStringLiteral("status"));
    showStatus(status, server, now);
    // Keyed by pid, which is how rebuild() finds the label again for the same server.
    shown_.status.insert(server.pid, status);
    texts->addWidget(status);
    layout->addLayout(texts, 1);

    auto* memory = PageParts::secondaryLabel(Format::memory(double(server.memory)), TextStyle::body);
    memory->setPalette(palette());
    PageParts::setTextColor(memory, Style::primaryText(palette()));
    memory->setFixedWidth(80);
    memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    memory->setObjectName(QStringLiteral("memory"));
    shown_.memory.insert(server.pid, memory);
    layout->addWidget(memory);

    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("serverMenu"));
    more->setIcon(QIcon(PageParts::symbolPixmap(QStringLiteral("ellipsis.circle"), Style::secondaryText(palette()), 16,
                                                devicePixelRatioF())));
    more->setAutoRaise(true);
    more->setAccessibleName(L10n::format("Actions for %@", server.name));
    more->setToolTip(more->accessibleName());
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    // One entry per port; a port that no URL can carry gets an entry that is disabled and not
    // connected.
    for (int port : server.ports) {
        QAction* open = menu->addAction(L10n::format("Open localhost:%lld", qint64(port)));
        const std::optional<QUrl> url = DevServerTexts::localhostUrl(port);
        open->setEnabled(url.has_value());
        if (url) connect(open, &QAction::triggered, this, [this, url = *url] { env_.openUrl(url); });
    }
    const QString directory = server.directory;
    // The folder is copied into the lambda. reveal is optional, so without it the entry does
    // nothing.
    connect(menu->addAction(L10n::tr("Show Folder in File Manager")), &QAction::triggered, this, [this, directory] {
        if (env_.reveal) env_.reveal(directory);
    });
    connect(menu->addAction(L10n::tr("Copy Path")), &QAction::triggered, this,
            [directory] { QGuiApplication::clipboard()->setText(directory); });
    more->setMenu(menu);
    layout->addWidget(more);

    auto* stop = PageParts::button(L10n::tr("Stop…"), true);
    stop->setObjectName(QStringLiteral("stop"));
    // The server as the latest scan saw it, which may be after the row was built.
    connect(stop, &QPushButton::clicked, this, [this, server] {
        for (const DevProject& project : model_.projects()) {
            for (const DevServer& current : project.servers) {
                // The first server with the same pid in the model's current projects is used;
                // without one, the copy taken when the row was built is asked about.
                if (current.pid == server.pid) return askToStop(current);
            }
        }
        askToStop(server);
    });
    layout->addWidget(stop);
    return row;
}

void DevServersView::askToStop(const DevServer& server)
{
    // The confirmed action may run after the view is gone; the QPointer turns null then, and the
    // action returns early.
    const QPointer<DevServersView> self(this);
    confirmation_->request(PendingQuit::confirming(
        DevServerTexts::stopTitle(server), DevServerTexts::stopMessage(server), L10n::tr("Stop"), [self, server] {
            if (!self) return;
            const auto result = self->model_.stop(server);
            // The result is worded before rebuild(), so the new shape includes it and the page
            // shows the result line.
            self->stopped_ = DevServerTexts::stopResult(server, result);
            self->rebuild();
        }));
}

void DevServersView::askToStopAllIdle()
{
    // The list is captured now: servers that turn idle while the box is up are not included.
    const QList<DevServer> captured = DevServerTexts::idle(model_.projects(), env_.clock->now());
    const QPointer<DevServersView> self(this);
    confirmation_->request(PendingQuit::confirming(
        PageTexts::stopIdleTitle(captured), PageTexts::stopIdleMessage(captured), L10n::tr("Stop All"),
        [self, captured] {
            if (!self) return;
            QList<DevServerScanner::StopResult> results;
            // Servers are stopped in captured order, so results line up index by index as
            // stopAllResult() expects.
            for (const DevServer& server : captured) results.append(self->model_.stop(server));
            self->stopped_ = DevServerTexts::stopAllResult(captured, results);
            self->rebuild();
        }));
}

} // namespace orvalis

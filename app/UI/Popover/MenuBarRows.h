#pragma once

// This Qt's moc cannot parse the standard library's concepts, which these pull in.
#ifndef Q_MOC_RUN
#include "app/Core/DevServers/DevServer.h"
#include "app/Core/Values/Metric.h"
#include "app/UI/Popover/MenuBarLists.h"
#include "platform/runtime/Clock.h"
#endif

#include "app/UI/Kit/FocusRing.h"
#include "app/UI/Kit/PaintedButton.h"

#include <QUrl>
#include <QWidget>

class QMenu;

// The small painted rows of the popover's lists.
namespace orvalis {

// A section's caption: symbol and text, small, semibold, secondary.
class SectionLabel final : public QWidget {
public:
    SectionLabel(QString symbol, QString text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

// An app with its figure and a bar against the top app; right-click, or Return, Space or the
// menu key while it has the focus, offers quitting it.
class TopAppRowView final : public QWidget {
    Q_OBJECT
public:
    explicit TopAppRowView(QWidget* parent = nullptr);

    void setRow(const MenuBarLists::TopAppRow& row, Metric metric);
    const MenuBarLists::TopAppRow& row() const { return row_; }
    // The context menu for the app shown now; its items ask to quit that app.
    QMenu* makeMenu(QWidget* parent);

    QSize sizeHint() const override;

signals:
    void quitRequested(const orvalis::AppUsage& app, bool force);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent*) override { updateFocusRing(*this); }
    void focusOutEvent(QFocusEvent*) override { updateFocusRing(*this); }

private:
    MenuBarLists::TopAppRow row_;
    Metric metric_ = Metric::memory;
};

// A development server: its ports, name and memory (or how long it has idled). A click opens
// its first port in the browser.
class DevServerRowView final : public PaintedButton {
    Q_OBJECT
public:
    explicit DevServerRowView(QWidget* parent = nullptr);

    void setServer(const DevServer& server, Date now);
    const DevServer& server() const { return server_; }

    QSize sizeHint() const override;

signals:
    void openRequested(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DevServer server_;
    QString figure_;
    bool idle_ = false;
};

// One recent alert: icon, title, and the time since it was raised, counted live.
class AlertRowView final : public QWidget {
public:
    explicit AlertRowView(const Clock& clock, QWidget* parent = nullptr);

    void setAlert(const RecentAlert& alert);
    const RecentAlert& alert() const { return alert_; }
    // "5 min", "2 h": the elapsed time as shown now.
    QString elapsedText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Clock& clock_;
    RecentAlert alert_;
};

} // namespace orvalis

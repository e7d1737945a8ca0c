/*
 * Gives each widget host test its own setup: every path lands in a temporary folder, time comes
 * from a fake clock the test advances, and the host's link opener, screen list and compositing
 * query read fixture fields the test may change at any time. Tests call setup() once for each host
 * they build. writeSnapshot() puts a snapshot, dated at the fake clock's current time, where the
 * host reads it.
 */
#pragma once

#include "OrvalisWidget/Host/WidgetHost.h"
#include "OrvalisWidget/Provider/WidgetPreview.h"
#include "platform/fake/FakeClock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace orvalis {

// A host over a temporary folder, a fake clock, one 1920 x 1080 screen and recorded links.
class WidgetHostTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // The default bus is a connection made from an empty name; only the reload-signal test passes
    // a connection to a real bus.
    WidgetHost::Setup setup(QDBusConnection bus = QDBusConnection(QString()))
    {
        WidgetHost::Setup s;
        s.clock = &clock_;
        s.snapshotPath = file("Widget/widget.json");
        s.registryPath = file("Widget/instances.json");
        s.autostartPath = file("autostart/com.tolvanero.Orvalis.Widget.desktop");
        s.program = QStringLiteral("/opt/orvalis/bin/OrvalisWidget");
        s.bus = std::move(bus);
        s.openURL = [this](const QUrl& url) { opened_.append(url); };
        s.screens = [this] { return screens_; };
        s.compositing = [this] { return compositing_; };
        return s;
    }

    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed write ends this
    // function, not the calling test.
    void writeSnapshot(int score)
    {
        WidgetSnapshot snapshot = widgetSnapshotPreview();
        snapshot.score = score;
        snapshot.date = clock_.now();
        ASSERT_TRUE(WidgetShared::writeSnapshot(snapshot, file("Widget/widget.json")));
    }

    QTemporaryDir dir_;
    FakeClock clock_;
    QList<QUrl> opened_;
    QList<QRect> screens_{QRect(0, 0, 1920, 1080)};
    bool compositing_ = true;
};


} // namespace orvalis

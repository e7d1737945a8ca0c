// The desktop widget host: shows the Orvalis widgets on the desktop.
#include "OrvalisWidget/Components/AppIconImage.h"
#include "platform/linux/freedesktop/DesktopEntryIcons.h"
#include "OrvalisWidget/Host/HostArguments.h"
#include "OrvalisWidget/Host/LinkOpener.h"
#include "OrvalisWidget/Host/WidgetChooser.h"
#include "OrvalisWidget/Host/WidgetHost.h"
#include "OrvalisWidget/Host/WidgetWindow.h"
#include "platform/linux/notifications/LinuxNotificationCenter.h"
#include "platform/linux/widgetcenter/WidgetRegistry.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <cstdio>

namespace {

// One host per session: the first one owns this name on the session bus.
constexpr const char* hostServiceName = "com.tolvanero.Orvalis.WidgetHost";

// Adds a widget to the registry for the host that is already running, which sees the change.
int addForRunningHost(orvalis::WidgetFamily family)
{
    using namespace orvalis;
    // Reads the registry as it stands so the new widget is appended to the existing list instead
    // of replacing it. An unreadable file stops here with exit code 1 and the reason on stderr.
    const QString path = WidgetRegistry::path();
    const WidgetRegistry::Reading reading = WidgetRegistry::inspect(path);
    auto widgets = reading.widgets;
    if (!widgets) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(reading.problem));
        return 1;
    }
    // The new entry names this widget's kind and the family's registry name, for example
    // "systemMedium" for the medium family.
    widgets->append({{QString::fromLatin1(OrvalisWidget::kind), rawValue(family)}, std::nullopt});
    return WidgetRegistry::write(path, *widgets) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace orvalis;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvalisWidget"));
    QApplication::setDesktopFileName(QStringLiteral("com.tolvanero.Orvalis.Widget"));
    // Closing a window must not end the process by itself. Quitting is decided by the
    // lastWidgetRemoved and lastWindowClosed handlers below.
    QApplication::setQuitOnLastWindowClosed(false);
    // It is static so the icon source, handed over by pointer, stays alive for the whole process.
    static DesktopEntryIcons iconNames;
    AppIconImage::useIconNames(&iconNames);

    // mid(1) drops the program path. A parse error prints the error and the usage, then exits with
    // 2.
    const HostArguments arguments = HostArguments::parse(app.arguments().mid(1));
    if (!arguments.error.isEmpty()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(arguments.error), qPrintable(HostArguments::usage()));
        return 2;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    // Another host is running only when the bus is connected and the name is already taken. In
    // that case an add request is passed to it through the registry, and anything else exits
    // quietly with 0. Without a session bus, this process goes on as the host.
    if (bus.isConnected() && !bus.registerService(QString::fromLatin1(hostServiceName))) {
        if (arguments.add) return addForRunningHost(*arguments.add);
        std::fprintf(stderr, "the widget host is already running\n");
        return 0;
    }

    // A click whose link does not reach the app is said, on stderr and on the desktop.
    LinkOpener links;
    LinuxNotificationCenter notifications(bus);
    QObject::connect(&links, &LinkOpener::failed, &app, [&notifications](const QUrl& url, const QString& reason) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(url.toString()), qPrintable(reason));
        notifications.add({QStringLiteral("com.tolvanero.Orvalis.Widget.link"), QStringLiteral("Orvalis did not open"),
                           reason, true});
    });

    WidgetHost::Setup setup;
    setup.program = QApplication::applicationFilePath();
    setup.bus = bus;
    setup.openURL = [&links](const QUrl& url) { links.open(url); };
    WidgetHost host(std::move(setup));

    std::unique_ptr<WidgetChooser> chooser;
    // The chooser is built on first use from a preview snapshot and then reused. Choosing a family
    // adds that widget and hides the chooser again.
    const auto showChooser = [&] {
        if (!chooser) {
            chooser = std::make_unique<WidgetChooser>(HealthProvider().snapshot({.isPreview = true}));
            QObject::connect(chooser.get(), &WidgetChooser::familyChosen, &host, [&](WidgetFamily family) {
                host.addWidget(family);
                chooser->hide();
            });
        }
        chooser->show();
        chooser->raise();
        chooser->activateWindow();
    };
    QObject::connect(&host, &WidgetHost::chooserRequested, &app, showChooser);
    QObject::connect(&host, &WidgetHost::lastWidgetRemoved, &app, &QApplication::quit);
    // Closing the chooser with no widget on the desktop leaves nothing to host.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&] {
        if (host.windows().empty()) QApplication::quit();
    });

    // The host starts before any widget is added. If it ends up with no widget windows, the
    // chooser is shown so the user has something to act on.
    host.start();
    if (arguments.add) host.addWidget(*arguments.add);
    if (host.windows().empty()) showChooser();
    return app.exec();
}

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt aborts with a long plugin message; one clear sentence is kinder.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) {
        std::fputs("Orvalis needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.\n", stderr);
        return EXIT_FAILURE;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvalis"));
    QApplication::setOrganizationName(QStringLiteral("Orvalis"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tolvanero.Orvalis"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvalis"));
    window.resize(1100, 760);
    window.show();
    return app.exec();
}

#include "app/App/Shell/SettingsWindow.h"

#include "app/Core/Model/L10n.h"

#include <QIcon>
#include <QVBoxLayout>

namespace orvalis {
namespace {

SettingsWindow::ContentFactory& contentFactory()
{
    static SettingsWindow::ContentFactory factory;
    return factory;
}

QPointer<QWidget>& openWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void SettingsWindow::setContentFactory(ContentFactory factory)
{
    contentFactory() = std::move(factory);
}

void SettingsWindow::show()
{
    QPointer<QWidget>& window = openWindow();
    if (!window) {
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("OrvalisSettings"));
        window->setWindowTitle(L10n::tr("Settings"));
        window->setWindowIcon(QIcon(QStringLiteral(":/app/com.tolvanero.Orvalis.svg")));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (const ContentFactory& factory = contentFactory()) {
            if (auto content = factory()) layout->addWidget(content.release());
        }
        window->setFixedWidth(width);
        window->setMinimumHeight(200);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* SettingsWindow::window()
{
    return openWindow();
}

} // namespace orvalis

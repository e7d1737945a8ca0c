#include "app/App/Shell/SettingsWindow.h"

#include "app/Core/Values/L10n.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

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

// The height `content` needs at `width`: wrapped text takes as many lines as that width gives it.
int contentHeight(const QWidget& content, int width)
{
    const QLayout* layout = content.layout();
    const bool wraps = layout ? layout->hasHeightForWidth() : content.sizePolicy().hasHeightForWidth();
    // A wrapped label's own hint guesses at a narrower width: the laid-out height is the answer.
    if (wraps) return content.heightForWidth(width);
    return std::max(content.sizeHint().height(), content.minimumSizeHint().height());
}

int scrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

} // namespace

void SettingsWindow::setContentFactory(ContentFactory factory)
{
    contentFactory() = std::move(factory);
}

QSize SettingsWindow::openingSize(const QWidget& content, const QSize& available)
{
    // Never narrower than what the content needs, with room for the scroll bar a short screen brings.
    const int windowWidth = std::max(width, content.minimumSizeHint().width() + scrollBarExtent());
    const int height = contentHeight(content, windowWidth);
    const int room = available.height() - frameAllowance.height();
    // Where everything fits there is no scroll bar, so the content keeps the window's width.
    const int fitted = height <= room ? height : std::max(1, room);
    return {windowWidth, fitted};
}

std::unique_ptr<QWidget> SettingsWindow::make(std::unique_ptr<QWidget> content, const QRect& available)
{
    auto window = std::make_unique<QWidget>();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("OrvalisSettings"));
    window->setWindowTitle(L10n::tr("Settings"));
    window->setWindowIcon(QIcon(QStringLiteral(":/app/com.tolvanero.Orvalis.svg")));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The content is laid out at its own minimum height at least; a shorter window scrolls it.
    auto* scroll = new QScrollArea(window.get());
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll);
    QSize size(width, 200);
    if (content) {
        size = openingSize(*content, available.size());
        scroll->setWidget(content.release());
    }
    window->setFixedWidth(size.width());
    window->setMinimumHeight(std::min(size.height(), 160));
    window->resize(size);
    QWidget* raw = window.get();
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, raw);
        QObject::connect(shortcut, &QShortcut::activated, raw, &QWidget::close);
    }
    return window;
}

void SettingsWindow::show()
{
    QPointer<QWidget>& window = openWindow();
    if (!window) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
        std::unique_ptr<QWidget> content;
        if (const ContentFactory& factory = contentFactory()) content = factory();
        window = make(std::move(content), available).release();
        QRect bounds = window->frameGeometry();
        bounds.moveCenter(available.center());
        window->move(bounds.topLeft());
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

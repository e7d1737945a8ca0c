#include "app/App/Shell/MainWindow.h"

#include "app/App/Shell/AppDelegate.h"
#include "app/App/Shell/SettingsWindow.h"
#include "app/App/Wiring/MachineParts.h"
#include "app/UI/Kit/IconCache.h"
#include "app/UI/Router/ContentView.h"
#include "app/UI/Router/PageRegistry.h"
#include "platform/runtime/Settings.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <malloc.h>

#include <algorithm>

namespace orvalis {

class MainWindow::Frame final : public QMainWindow {
public:
    explicit Frame(MainWindow& owner) : owner_(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QMainWindow::closeEvent(event);
        if (event->isAccepted()) owner_.windowWillClose();
    }

private:
    MainWindow& owner_;
};

MainWindow& MainWindow::shared()
{
    static MainWindow* instance = [] {
        Environment env;
        env.settings = &Settings::shared();
        env.select = [](SidebarItem item) { sharedAppModel().setSelection(item); };
        env.wake = [] { sharedAppModel().wake(); };
        env.makeContent = [] { return std::make_unique<ContentView>(sharedModels(), PageRegistry::shared()); };
        return new MainWindow(std::move(env));
    }();
    return *instance;
}

MainWindow::MainWindow(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment))
{
    if (!env_.releaseMemory) env_.releaseMemory = [] { ::malloc_trim(0); };
    // A frame moved or resized and then quit with the window open is kept too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (window_ && window_->isVisible()) saveFrame();
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::show(std::optional<SidebarItem> item)
{
    if (item && env_.select) env_.select(*item);
    if (!window_) build();
    if (env_.wake) env_.wake();
    window_->show();
    if (window_->isMinimized()) window_->showNormal();
    window_->raise();
    window_->activateWindow();
    env_.settings->setBool(AppDelegate::hasLaunchedKey, true);
}

void MainWindow::build()
{
    auto frame = std::make_unique<Frame>(*this);
    frame->setObjectName(QStringLiteral("OrvalisMain"));
    frame->setWindowTitle(QStringLiteral("Orvalis"));
    frame->setWindowIcon(QIcon(QStringLiteral(":/app/com.tolvanero.Orvalis.svg")));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), defaultSize + frameAllowance);
    if (env_.makeContent) {
        std::unique_ptr<QWidget> content = env_.makeContent();
        // On a screen smaller than the content's minimum (a small laptop at double scale) the
        // window still fits; the sidebar and the page scroll instead.
        content->setMinimumSize(content->minimumSize().boundedTo(available.size() - frameAllowance));
        frame->setCentralWidget(content.release());
    }
    // The desktop's usual key for an app's settings.
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), frame.get());
    connect(settings, &QShortcut::activated, settings, [] { SettingsWindow::show(); });
    // Ctrl+W closes the window (the app stays in the tray), Ctrl+Q quits the app.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), frame.get());
    connect(close, &QShortcut::activated, frame.get(), &QWidget::close);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), frame.get());
    connect(quit, &QShortcut::activated, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    const QSize minimum = frame->minimumSizeHint().expandedTo(frame->minimumSize());
    frame->resize(fittedSize(defaultSize, minimum, available.size()));
    QRect bounds = frame->frameGeometry();
    bounds.moveCenter(available.center());
    frame->move(bounds.topLeft());
    // A frame saved by an earlier run replaces the default size and position; one saved on a
    // larger screen is fitted to this one.
    const QByteArray saved = env_.settings->rawValue(frameKey).toByteArray();
    if (!saved.isEmpty() && frame->restoreGeometry(saved)) {
        const QSize fitted = fittedSize(frame->size(), minimum, available.size());
        if (fitted != frame->size()) {
            frame->resize(fitted);
            QRect restored = frame->frameGeometry();
            restored.moveTopLeft(QPoint(std::clamp(restored.left(), available.left(), std::max(available.left(), available.right() + 1 - restored.width())),
                                        std::clamp(restored.top(), available.top(), std::max(available.top(), available.bottom() + 1 - restored.height()))));
            frame->move(restored.topLeft());
        }
    }
    window_ = std::move(frame);
}

QSize MainWindow::fittedSize(const QSize& wanted, const QSize& minimum, const QSize& available)
{
    return wanted.boundedTo(available - frameAllowance).expandedTo(minimum);
}

void MainWindow::saveFrame()
{
    if (window_) env_.settings->setRaw(frameKey, window_->saveGeometry());
}

void MainWindow::windowWillClose()
{
    saveFrame();
    // Released once the close has finished. A show() that came in between keeps the window.
    QTimer::singleShot(0, this, [this] {
        if (!window_ || window_->isVisible()) return;
        window_.reset();
        IconCache::clear();
        env_.releaseMemory();
        emit released();
    });
}

} // namespace orvalis

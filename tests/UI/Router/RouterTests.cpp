#include "app/App/Shell/AppDelegate.h"
#include "app/App/Shell/MainWindow.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Router/ContentView.h"
#include "app/UI/Router/PageRegistry.h"
#include "app/UI/Router/SidebarModel.h"
#include "tests/Model/ModelRig.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTranslator>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Every page built by a factory that names the page after its item.
PageRegistry namedPages()
{
    PageRegistry pages;
    for (SidebarItem item : allCases<SidebarItem>()) {
        // The item is captured by value, so each factory names its page after its own item.
        pages.setFactory(item, [item](Models&) {
            auto page = std::make_unique<QWidget>();
            page->setObjectName(rawValue(item));
            return page;
        });
    }
    return pages;
}

class RouterTest : public testing::Test {
protected:
    test::ModelRig rig;
    // rig must stay declared first, because model and then models are initialised from it in
    // declaration order.
    AppModel& model = *rig.model;
    Models models{model};
};

TEST_F(RouterTest, EveryItemRoutesToItsPageAndNoSelectionToTheOverview)
{
    const PageRegistry pages = namedPages();
    ContentView view(models, pages);
    for (SidebarItem item : allCases<SidebarItem>()) {
        model.setSelection(item);
        ASSERT_NE(view.page(), nullptr);
        EXPECT_EQ(view.page()->objectName(), rawValue(item));
        EXPECT_EQ(view.windowTitle(), title(item));
        // The sidebar follows the selection.
        EXPECT_EQ(view.sidebarModel()->itemAt(view.sidebar()->currentIndex().row()), item);
    }
    // Clearing the selection falls back to the overview page and reports overview as the shown
    // item.
    model.setSelection(std::nullopt);
    EXPECT_EQ(view.page()->objectName(), "overview");
    EXPECT_EQ(view.shownItem(), SidebarItem::overview);
}

TEST_F(RouterTest, EachVisitBuildsAFreshPage)
{
    const PageRegistry pages = namedPages();
    model.setSelection(SidebarItem::cpu);
    ContentView view(models, pages);
    QPointer<QWidget> firstCpu = view.page();
    model.setSelection(SidebarItem::memory);
    // The page that was left is expected to go through deferred deletion. The posted
    // DeferredDelete events are flushed before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstCpu.isNull()) << "the page left is released";
    model.setSelection(SidebarItem::cpu);
    EXPECT_EQ(view.page()->objectName(), "cpu");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After a second visit and a flush, only one widget named cpu remains among the page's
    // siblings, so the first cpu page was neither reused nor kept.
    EXPECT_EQ(view.page()->parentWidget()->findChildren<QWidget*>(QStringLiteral("cpu")).size(), 1);
}

TEST_F(RouterTest, APageMayChooseAnotherPageFromItsOwnButton)
{
    PageRegistry pages;
    pages.setFactory(SidebarItem::overview, [](Models& models) {
        auto page = std::make_unique<QPushButton>(QStringLiteral("Open CPU"));
        QObject::connect(page.get(), &QPushButton::clicked, page.get(),
                         [&app = models.app] { app.setSelection(SidebarItem::cpu); });
        return page;
    });
    ContentView view(models, pages);
    auto* button = qobject_cast<QPushButton*>(view.page());
    ASSERT_NE(button, nullptr);
    button->click(); // the page is replaced while its own handler runs
    // The button has to outlive its own clicked handler. This flush then lets its scheduled
    // deletion run before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.shownItem(), SidebarItem::cpu);
}

TEST_F(RouterTest, ClickingARowSelectsItsPageAndHeadersCannotBeSelected)
{
    const PageRegistry pages = namedPages();
    ContentView view(models, pages);
    SidebarModel& rows = *view.sidebarModel();
    // Overview, "Resources", six resources, "Tools", seven tools.
    ASSERT_EQ(rows.rowCount(), 16);
    // Row 1 is the Resources header: it maps to no item and has no flags, so it cannot be
    // selected. Row 8 (1 + 1 + 6) is the Tools header, and the last row, 15, is alerts.
    EXPECT_EQ(rows.itemAt(1), std::nullopt);
    EXPECT_EQ(rows.flags(rows.index(1)), Qt::NoItemFlags);
    EXPECT_EQ(rows.data(rows.index(1), Qt::DisplayRole).toString(), "Resources");
    EXPECT_EQ(rows.data(rows.index(8), Qt::DisplayRole).toString(), "Tools");
    EXPECT_EQ(rows.itemAt(15), SidebarItem::alerts);

    // Moving the list's current index drives the model selection, which in turn rebuilds the page.
    view.sidebar()->setCurrentIndex(rows.index(rows.rowOf(SidebarItem::sensors)));
    EXPECT_EQ(model.selection(), SidebarItem::sensors);
    EXPECT_EQ(view.page()->objectName(), "sensors");
}

TEST_F(RouterTest, TheSmallestWindowShowsTheWholeSidebar)
{
    const PageRegistry pages = namedPages();
    ContentView view(models, pages);
    // At the minimum size, the sidebar must need no scrolling and its last row must lie wholly
    // inside the viewport.
    view.resize(view.minimumSize());
    view.show();
    QCoreApplication::processEvents();
    EXPECT_GE(view.minimumHeight(), ContentView::minimumContentSize.height());
    EXPECT_EQ(view.sidebar()->verticalScrollBar()->maximum(), 0);
    const QModelIndex last = view.sidebarModel()->index(view.sidebarModel()->rowCount() - 1);
    EXPECT_TRUE(view.sidebar()->viewport()->rect().contains(view.sidebar()->visualRect(last)));
}

// The hairline between the sidebar and the page is the separator colour, and no style sheet sits
// above the pages: under one, every widget in them would measure and paint through the sheet's
// slower style on every pass.
TEST_F(RouterTest, TheHairlineIsDrawnWithoutAStyleSheetAboveThePages)
{
    const PageRegistry pages = namedPages();
    ContentView view(models, pages);
    view.resize(900, 600);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.page()->testAttribute(Qt::WA_StyleSheet));
    auto* splitter = view.findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    // Handle 1 sits between the sidebar and the page. Its contents are expected to be a single
    // pixel column.
    QSplitterHandle* handle = splitter->handle(1);
    const QRect line = handle->contentsRect();
    ASSERT_EQ(line.width(), 1);
    const QImage image = view.grab().toImage();
    const QPoint middle = handle->mapTo(&view, line.center());
    const QColor behind = view.palette().color(QPalette::Window);
    const QColor separator = Style::separator(view.palette());
    // The line is blended over the window's colour.
    const auto over = [&](int back, int front) {
        // This is a per-channel alpha blend. For example, back 255 and front 0 at alpha 0.25 give
        // qRound(191.25) = 191; the checks below allow one unit of rounding.
        return qRound(back * (1 - separator.alphaF()) + front * separator.alphaF());
    };
    const QColor shown = image.pixelColor(middle);
    EXPECT_NEAR(shown.red(), over(behind.red(), separator.red()), 1);
    EXPECT_NEAR(shown.green(), over(behind.green(), separator.green()), 1);
    EXPECT_NEAR(shown.blue(), over(behind.blue(), separator.blue()), 1);
}

TEST_F(RouterTest, PagesWithoutAFactoryShowAPlaceholder)
{
    PageRegistry pages;
    // No factory is set for sound, so make returns a placeholder that holds the page title and a
    // not-built notice.
    std::unique_ptr<QWidget> page = pages.make(SidebarItem::sound, models);
    const QList<QLabel*> labels = page->findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* label : labels) texts.append(label->text());
    EXPECT_TRUE(texts.contains("Sound"));
    EXPECT_TRUE(texts.contains("This page is not built yet."));
}

TEST_F(RouterTest, BadgesFollowTheModel)
{
    // An empty registry is enough here, because badges come from the model rather than from the
    // pages.
    const PageRegistry pages;
    ContentView view(models, pages);
    EXPECT_EQ(ContentView::badge(SidebarItem::startup, model), "0");
    EXPECT_EQ(ContentView::badge(SidebarItem::overview, model), "\u2013"); // no report yet
    rig.machine.cpu = 37;
    // Two passes are run because the first yields a raw sample without a processor share, which
    // shows as a dash.
    rig.pass();
    rig.pass();
    EXPECT_EQ(ContentView::badge(SidebarItem::cpu, model), "37%");
    const SidebarModel& rows = *view.sidebarModel();
    // The sidebar's BadgeRole carries the same text that the static badge function computes.
    EXPECT_EQ(rows.data(rows.index(rows.rowOf(SidebarItem::cpu)), SidebarModel::BadgeRole).toString(), "37%");
}

// Titles are kept translated; a new language reaches the rows and repaints them.
TEST_F(RouterTest, TitlesFollowANewLanguage)
{
    // This translator upper-cases every source string, so translated text is easy to tell apart
    // from the original.
    struct Shouting final : QTranslator {
        QString translate(const char*, const char* source, const char*, int) const override
        {
            return QString::fromUtf8(source).toUpper();
        }
        bool isEmpty() const override { return false; }
    } shouting;
    const PageRegistry pages;
    ContentView view(models, pages);
    const SidebarModel& rows = *view.sidebarModel();
    const auto shown = [&](int row) { return rows.data(rows.index(row), Qt::DisplayRole).toString(); };
    const int cpu = rows.rowOf(SidebarItem::cpu);
    EXPECT_EQ(shown(cpu), title(SidebarItem::cpu));
    EXPECT_EQ(shown(1), QStringLiteral("Resources"));
    // processEvents lets the language change reach the sidebar model before the rows are read
    // back.
    QSignalSpy changed(view.sidebarModel(), &QAbstractItemModel::dataChanged);
    QCoreApplication::installTranslator(&shouting);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(cpu), title(SidebarItem::cpu).toUpper());
    EXPECT_EQ(shown(1), QStringLiteral("RESOURCES"));
    EXPECT_FALSE(changed.isEmpty());
    // Removing the translator restores the untranslated titles and leaves no upper-casing
    // translator behind for later tests.
    QCoreApplication::removeTranslator(&shouting);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(cpu), title(SidebarItem::cpu));
}

TEST_F(RouterTest, APageLinkOpensTheWindowOnThatPage)
{
    const PageRegistry pages = namedPages();
    MainWindow::Environment env;
    env.settings = &rig.settings;
    // MainWindow gets the model's actions through these callbacks, and makeContent builds a
    // ContentView over the test registry.
    env.select = [this](SidebarItem item) { model.setSelection(item); };
    env.wake = [this] { model.wake(); };
    env.makeContent = [this, &pages] { return std::make_unique<ContentView>(models, pages); };
    env.releaseMemory = [] {};
    MainWindow main(env);
    // The delegate hands the item parsed from a link to MainWindow::show, which opens the window
    // on that page.
    AppDelegate delegate(rig.settings, [&main](std::optional<SidebarItem> item) { main.show(item); });

    delegate.openUrls({QStringLiteral("orvalis://page/devServers")});
    ASSERT_NE(main.window(), nullptr);
    auto* content = qobject_cast<ContentView*>(main.window()->centralWidget());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->page()->objectName(), "devServers");
    // The window title is the page title followed by an em dash and the application name.
    EXPECT_EQ(main.window()->windowTitle(), title(SidebarItem::devServers) + QStringLiteral(" \u2014 Orvalis"));
    EXPECT_GE(main.window()->minimumSizeHint().width(), ContentView::minimumContentSize.width());

    // An unknown page name in a link is expected to land on the overview.
    delegate.openUrls({QStringLiteral("orvalis://page/whatever")});
    EXPECT_EQ(content->page()->objectName(), "overview");
    main.window()->close();
}

} // namespace
} // namespace orvalis

/*
 * Tests that IconCache asks its provider once per path until cleared, and never for an absent
 * path, and that DesktopIconProvider turns the icon name an entry gives into a picture. IconCache
 * holds its provider in static state, so the fixture installs a counting provider before each test
 * and removes it afterwards. DesktopIconProvider returns the image for a file path and a null icon
 * for unknown names, missing files and non-entries. When the name matches the application's
 * desktop file name, it returns the application's window icon.
 */
#include "app/UI/Kit/DesktopIconProvider.h"
#include "app/UI/Kit/IconCache.h"

#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

// Records every path it is asked for in a list the fixture owns, so provider calls can be counted.
class CountingProvider : public IconProvider {
public:
    explicit CountingProvider(QStringList* asked) : asked_(asked) {}
    QIcon iconForPath(const QString& path) override
    {
        asked_->append(path);
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::green);
        return QIcon(pixmap);
    }

private:
    QStringList* asked_;
};

class IconCacheTest : public testing::Test {
protected:
    // The provider is process-wide, so TearDown resets it to null to keep later tests away from
    // this fixture's list.
    void SetUp() override { IconCache::setProvider(std::make_unique<CountingProvider>(&asked)); }
    void TearDown() override { IconCache::setProvider(nullptr); }
    QStringList asked;
};

TEST_F(IconCacheTest, AsksTheProviderOncePerPathUntilCleared)
{
    const QString gone = QStringLiteral("/usr/share/applications/deleted.desktop");
    EXPECT_TRUE(IconCache::icon(gone));
    // Answered from the cache, so the path is recorded only once in the expected list.
    EXPECT_TRUE(IconCache::icon(gone));
    EXPECT_TRUE(IconCache::icon(QStringLiteral("/usr/bin/other")));
    EXPECT_EQ(asked, QStringList({gone, QStringLiteral("/usr/bin/other")}));

    IconCache::clear();
    // After clear the same path reaches the provider again, making three recorded asks.
    EXPECT_TRUE(IconCache::icon(gone));
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(IconCacheTest, NoPathAsksNothing)
{
    // An empty optional gives a false icon without consulting the provider.
    EXPECT_FALSE(IconCache::icon(std::nullopt));
    EXPECT_TRUE(asked.isEmpty());
}

// Icon names as an app entry would give them, by bundle path.
class ScriptedIconNames : public AppIconNames {
public:
    QHash<QString, QString> names;
    QString iconName(const QString& bundlePath) override { return names.value(bundlePath); }
};

TEST(DesktopIconProvider, AnswersAnEntryWithItsIconAndAnythingElseWithNoPicture)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString png = test::temporaryHome() + QStringLiteral("/app.png");
    ASSERT_TRUE(image.save(png));
    ScriptedIconNames names;
    names.names.insert(QStringLiteral("/apps/with-file.desktop"), png);
    names.names.insert(QStringLiteral("/apps/unknown-theme.desktop"), QStringLiteral("no-such-icon-name"));
    names.names.insert(QStringLiteral("/apps/missing-file.desktop"), QStringLiteral("/no/such/icon.png"));

    DesktopIconProvider provider(&names);
    const QIcon fromFile = provider.iconForPath(QStringLiteral("/apps/with-file.desktop"));
    ASSERT_FALSE(fromFile.isNull());
    // A blue centre pixel shows that the icon was loaded from the saved file.
    EXPECT_EQ(fromFile.pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::blue));
    // No blank document for what names no icon of its own: the caller draws its symbol.
    for (const char* path : {"/apps/unknown-theme.desktop", "/apps/missing-file.desktop", "/no/such/program",
                             "/no/such/app.desktop"}) {
        EXPECT_TRUE(provider.iconForPath(QString::fromUtf8(path)).isNull()) << path;
        EXPECT_TRUE(DesktopIconProvider().iconForPath(QString::fromUtf8(path)).isNull()) << path;
    }

    // The app's own entry names its own icon, which the theme lacks before installation.
    names.names.insert(QStringLiteral("/apps/own.desktop"), QStringLiteral("org.example.Own"));
    QImage own(8, 8, QImage::Format_ARGB32);
    own.fill(Qt::green);
    // These are application-wide, so they are saved here and restored before any ASSERT can return
    // early and leave them changed.
    const QString previousName = QGuiApplication::desktopFileName();
    const QIcon previousIcon = QGuiApplication::windowIcon();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Own"));
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(own)));
    const QIcon ownIcon = provider.iconForPath(QStringLiteral("/apps/own.desktop"));
    QGuiApplication::setDesktopFileName(previousName);
    QGuiApplication::setWindowIcon(previousIcon);
    ASSERT_FALSE(ownIcon.isNull());
    // Green comes only from the window icon, so this shows the entry's own name was matched to the
    // application.
    EXPECT_EQ(ownIcon.pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::green));
}

} // namespace
} // namespace orvalis

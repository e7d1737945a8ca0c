#include "app/UI/Kit/DesktopIconProvider.h"
#include "app/UI/Kit/IconCache.h"

#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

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
    void SetUp() override { IconCache::setProvider(std::make_unique<CountingProvider>(&asked)); }
    void TearDown() override { IconCache::setProvider(nullptr); }
    QStringList asked;
};

TEST_F(IconCacheTest, AsksTheProviderOncePerPathUntilCleared)
{
    const QString gone = QStringLiteral("/usr/share/applications/deleted.desktop");
    EXPECT_TRUE(IconCache::icon(gone));
    EXPECT_TRUE(IconCache::icon(gone));
    EXPECT_TRUE(IconCache::icon(QStringLiteral("/usr/bin/other")));
    EXPECT_EQ(asked, QStringList({gone, QStringLiteral("/usr/bin/other")}));

    IconCache::clear();
    EXPECT_TRUE(IconCache::icon(gone));
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(IconCacheTest, NoPathAsksNothing)
{
    EXPECT_FALSE(IconCache::icon(std::nullopt));
    EXPECT_TRUE(asked.isEmpty());
}

QString writeFile(const QString& name, const QByteArray& contents)
{
    const QString path = test::temporaryHome() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    return path;
}

TEST(DesktopIconProvider, ReadsIconOfTheMainGroupOnly)
{
    const QString entry = writeFile(QStringLiteral("editor.desktop"),
                                    "[Desktop Action new]\nIcon=wrong\n"
                                    "[Desktop Entry]\nName=Editor\nIconTheme=nope\nIcon = text-editor \nExec=editor\n");
    EXPECT_EQ(DesktopIconProvider::desktopEntryIconName(entry), QStringLiteral("text-editor"));
    EXPECT_EQ(DesktopIconProvider::desktopEntryIconName(QStringLiteral("/nonexistent.desktop")), QString());
}

TEST(DesktopIconProvider, AnswersEveryPathWithAnIcon)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    const QString png = test::temporaryHome() + QStringLiteral("/app.png");
    ASSERT_TRUE(image.save(png));
    const QString withFile = writeFile(QStringLiteral("app.desktop"), "[Desktop Entry]\nIcon=" + png.toUtf8() + "\n");
    const QString unknownTheme = writeFile(QStringLiteral("x.desktop"), "[Desktop Entry]\nIcon=no-such-icon-name\n");

    DesktopIconProvider provider;
    const QIcon fromFile = provider.iconForPath(withFile);
    ASSERT_FALSE(fromFile.isNull());
    EXPECT_EQ(fromFile.pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_FALSE(provider.iconForPath(unknownTheme).isNull());
    EXPECT_FALSE(provider.iconForPath(QStringLiteral("/no/such/program")).isNull());
    EXPECT_FALSE(provider.iconForPath(QStringLiteral("/no/such/app.desktop")).isNull());
}

} // namespace
} // namespace orvalis

/*
 * Tests WidgetRegistry, which reads and writes the registry with an optional position per widget:
 * parse turns JSON into RegisteredWidget entries, and write followed by read must give back the
 * same list.
 */
#include "platform/linux/widgetcenter/WidgetRegistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace orvalis {
namespace {

TEST(WidgetRegistry, PositionsAreTwoWholeNumbersOrNone)
{
    const WidgetConfiguration medium{QStringLiteral("OrvalisWidget"), QStringLiteral("systemMedium")};
    // A position needs both x and y as whole numbers that fit an int; a missing, fractional, too
    // large or string coordinate drops the position but keeps the widget.
    const struct {
        const char* json;
        std::optional<QPoint> position;
    } cases[] = {
        {R"([{"kind":"OrvalisWidget","family":"systemMedium","x":10,"y":-20}])", QPoint(10, -20)},
        {R"([{"kind":"OrvalisWidget","family":"systemMedium"}])", std::nullopt},
        {R"([{"kind":"OrvalisWidget","family":"systemMedium","x":10}])", std::nullopt},
        {R"([{"kind":"OrvalisWidget","family":"systemMedium","x":1.5,"y":2}])", std::nullopt},
        {R"([{"kind":"OrvalisWidget","family":"systemMedium","x":1e20,"y":2}])", std::nullopt},
        {R"([{"kind":"OrvalisWidget","family":"systemMedium","x":"10","y":2}])", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto widgets = WidgetRegistry::parse(c.json);
        ASSERT_TRUE(widgets) << c.json;
        ASSERT_EQ(widgets->size(), 1) << c.json;
        EXPECT_EQ(widgets->first(), (RegisteredWidget{medium, c.position})) << c.json;
    }
}

TEST(WidgetRegistry, WritesWhatItReadsIntoAPrivateFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvalis/Widget/instances.json"));
    const QList<RegisteredWidget> widgets{
        {{QStringLiteral("OrvalisWidget"), QStringLiteral("systemSmall")}, QPoint(4, 5)},
        {{QStringLiteral("Other"), QStringLiteral("systemLarge")}, std::nullopt},
    };
    // The Orvalis/Widget folders do not exist yet, so write must create them.
    ASSERT_TRUE(WidgetRegistry::write(path, widgets));
    EXPECT_EQ(WidgetRegistry::read(path), widgets);
    // 0x0077 masks Qt's group and other permission bits; none may be set on the folder that write
    // made.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, QFile::Permissions());
}

} // namespace
} // namespace orvalis

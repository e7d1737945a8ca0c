/*
 * Checks that a file-backed Settings store keeps each typed value when a new instance opens the
 * same path, reads missing or wrongly typed keys as absent, and takes writes from two threads at
 * once. Each test gets its own file from settingsFile, so the cases share no stored values.
 */
#include "platform/Settings.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvalis;

namespace {
QString settingsFile(const char* name)
{
    return test::temporaryHome() + QStringLiteral("/settings-") + QLatin1String(name) + QStringLiteral(".conf");
}
} // namespace

TEST(Settings, ValuesKeepTheirTypesAcrossARestart)
{
    const QString path = settingsFile("types");
    {
        // This instance is destroyed at the end of the block, so the second instance below can
        // read only what reached the file.
        Settings settings(path);
        settings.setBool("flag", true);
        settings.setInt64("count", 1'234'567'890'123);
        settings.setDouble("ratio", 0.25);
        settings.setString("style", "graphs");
        settings.setDate("sent", Date::fromSecondsSince1970(1'700'000'000.5));
        settings.setDictionaryArray("log", {QVariantMap{{"bytes", 10}}, QVariantMap{{"bytes", 20}}});
    }
    Settings settings(path);
    EXPECT_EQ(settings.boolValue("flag"), true);
    EXPECT_EQ(settings.int64Value("count"), 1'234'567'890'123);
    EXPECT_EQ(settings.doubleValue("ratio"), 0.25);
    // The reverse does not hold: the test below expects a double of 3.0 to give no int64.
    EXPECT_EQ(settings.doubleValue("count"), 1'234'567'890'123.0); // whole numbers read as doubles
    EXPECT_EQ(settings.stringValue("style"), QStringLiteral("graphs"));
    ASSERT_TRUE(settings.dateValue("sent"));
    EXPECT_DOUBLE_EQ(settings.dateValue("sent")->secondsSince1970, 1'700'000'000.5);
    ASSERT_TRUE(settings.dictionaryArrayValue("log"));
    EXPECT_EQ(settings.dictionaryArrayValue("log")->size(), 2);
}

TEST(Settings, AbsentOrWrongTypedKeysReadAsAbsent)
{
    Settings settings(settingsFile("wrong"));
    settings.setString("flag", "true");
    settings.setBool("count", true);
    settings.setDouble("whole", 3.0);
    // A list that mixes a map with a plain integer is stored raw, so dictionaryArrayValue must
    // reject the whole list rather than return only its maps.
    settings.setRaw("mixed", QVariantList{QVariantMap{}, QVariant(3)});
    EXPECT_EQ(settings.boolValue("flag"), std::nullopt);
    EXPECT_EQ(settings.int64Value("count"), std::nullopt);
    EXPECT_EQ(settings.int64Value("whole"), std::nullopt);
    EXPECT_EQ(settings.stringValue("count"), std::nullopt);
    EXPECT_EQ(settings.dateValue("flag"), std::nullopt);
    EXPECT_EQ(settings.dictionaryArrayValue("mixed"), std::nullopt);
    EXPECT_EQ(settings.boolValue("missing"), std::nullopt);
    settings.remove("flag");
    EXPECT_FALSE(settings.contains("flag"));
}

TEST(Settings, TwoThreadsCanWriteAndReadAtOnce)
{
    Settings settings(settingsFile("threads"));
    auto writer = [&](const QString& key) {
        for (int i = 0; i < 500; ++i) {
            settings.setInt64(key, i);
            (void)settings.int64Value(key);
        }
    };
    // Each thread writes its own key from 0 to 499 and reads it back at once; a final 499 on both
    // keys shows that neither thread's last write was lost.
    std::thread a(writer, QStringLiteral("a")), b(writer, QStringLiteral("b"));
    a.join();
    b.join();
    EXPECT_EQ(settings.int64Value("a"), 499);
    EXPECT_EQ(settings.int64Value("b"), 499);
}

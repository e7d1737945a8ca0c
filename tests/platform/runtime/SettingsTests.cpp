/*
 * Tests Settings, a typed key-value store kept in one file. Values written through one instance
 * must read back with their types from a new instance on the same path, and absent or wrongly
 * typed keys read as std::nullopt. Writes must reach the file without sync and leave no other
 * files beside it. Damaged, pipe-shaped or unwritable files must neither hang nor be written over,
 * and each problem is reported on stderr.
 */
#include "platform/runtime/Settings.h"

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace orvalis;

namespace {
QString settingsFile(const char* name)
{
    // Each test gets its own file under the temporary home, so tests do not share stored values.
    return test::temporaryHome() + QStringLiteral("/settings-") + QLatin1String(name) + QStringLiteral(".conf");
}
} // namespace

TEST(Settings, ValuesKeepTheirTypesAcrossARestart)
{
    const QString path = settingsFile("types");
    {
        Settings settings(path);
        settings.setBool("flag", true);
        settings.setInt64("count", 1'234'567'890'123);
        settings.setDouble("ratio", 0.25);
        settings.setString("style", "graphs");
        settings.setDate("sent", Date::fromSecondsSince1970(1'700'000'000.5));
        settings.setDictionaryArray("log", {QVariantMap{{"bytes", 10}}, QVariantMap{{"bytes", 20}}});
    }
    // The first instance was destroyed at the end of the scope above, so this one reads only what
    // reached the file.
    Settings settings(path);
    EXPECT_EQ(settings.boolValue("flag"), true);
    EXPECT_EQ(settings.int64Value("count"), 1'234'567'890'123);
    EXPECT_EQ(settings.doubleValue("ratio"), 0.25);
    // An int64 reads as a double, but a double never reads as an int64, as the next test checks
    // with 3.0.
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
    // A list with one element that is not a map is no dictionary array: that one element rejects
    // the whole value.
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
    // Both threads share one instance, each writing and reading its own key 500 times; the last
    // value, 499, must survive for both keys.
    auto writer = [&](const QString& key) {
        for (int i = 0; i < 500; ++i) {
            settings.setInt64(key, i);
            (void)settings.int64Value(key);
        }
    };
    std::thread a(writer, QStringLiteral("a")), b(writer, QStringLiteral("b"));
    a.join();
    b.join();
    EXPECT_EQ(settings.int64Value("a"), 499);
    EXPECT_EQ(settings.int64Value("b"), 499);
}

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(Settings, ChangesReachTheFileSoonWithoutASyncAndLeaveNoTemporaryFiles)
{
    const QString folder = test::temporaryHome() + QStringLiteral("/settings-soon");
    const QString path = folder + QStringLiteral("/Orvalis.conf"); // the folder is made on the first write
    Settings settings(path);
    settings.setString("style", "graphs");
    // One pass of the event loop must be enough for the pending write to reach the file, since
    // sync is never called.
    QCoreApplication::processEvents();
    EXPECT_EQ(Settings(path).stringValue("style"), QStringLiteral("graphs"));
    // Only the settings file may remain; any temporary or backup file beside it, hidden ones
    // included, would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Orvalis.conf"});
}

TEST(Settings, ADamagedFileIsKeptAsideAndNeverWrittenOver)
{
    const QString path = settingsFile("damaged");
    {
        Settings settings(path);
        for (int i = 0; i < 10; ++i) settings.setInt64(QStringLiteral("key%1").arg(i), i);
    }
    const QByteArray whole = fileBytes(path);
    // Three damages: cut in half, last byte lost, and junk appended; each must be treated as
    // damaged, not read in part.
    const QList<QByteArray> damaged{whole.left(whole.size() / 2), whole.left(whole.size() - 1), whole + "junk"};
    for (int round = 0; round < damaged.size(); ++round) {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damaged[round]);
        }
        testing::internal::CaptureStderr();
        {
            Settings settings(path);
            EXPECT_FALSE(settings.contains("key0")) << round;
            settings.setBool("fresh", true);
            settings.sync();
            // The second sync must not set the file aside again, since the file is sound after the
            // first.
            settings.sync();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        // asideNames gives spare names in order; round N's damaged bytes are expected under the
        // Nth name, so earlier spare files are kept rather than reused.
        const QString aside = Settings::asideNames(path).at(round);
        EXPECT_EQ(QString::fromStdString(said).count(path), 2) << said; // once, naming the file and where it went
        EXPECT_NE(said.find(aside.toStdString()), std::string::npos) << said;
        // The damaged bytes are kept whole under the spare name; the new file holds the new value.
        EXPECT_EQ(fileBytes(aside), damaged[round]) << round;
        EXPECT_EQ(Settings(path).boolValue("fresh"), true);
    }
}

TEST(Settings, AFifoAtThePathDoesNotHangTheStart)
{
    const QString path = settingsFile("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    testing::internal::CaptureStderr();
    // Opening runs on another thread, so a blocking open on the pipe cannot hang the test itself.
    auto opened = std::async(std::launch::async, [&] {
        Settings settings(path);
        settings.setBool("flag", true);
        settings.sync();
        return settings.boolValue("flag");
    });
    const bool finished = opened.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!finished) {
        // Let a blocked open go, so the test fails rather than hangs.
        ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(opened.get(), true);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // lstat does not follow links, so the FIFO must have been replaced by a real regular file
    // holding the value.
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(Settings(path).boolValue("flag"), true);
}

TEST(Settings, AnUnwritableFileIsSaidOnceAndTheValuesStayInMemory)
{
    // A file where the folder should be: no user, root included, can write below it.
    const QString blocker = settingsFile("blocker");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The path's folder is a regular file, so creating the folder and the file must both fail.
    const QString path = blocker + QStringLiteral("/Orvalis.conf");
    testing::internal::CaptureStderr();
    {
        Settings settings(path);
        settings.setBool("flag", true);
        settings.sync();
        settings.setBool("flag", false);
        settings.sync();
        // The newer value stays readable from memory though nothing was saved.
        EXPECT_EQ(settings.boolValue("flag"), false);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Two failed syncs must produce one message naming the path.
    EXPECT_EQ(QString::fromStdString(said).count(path), 1) << said;
}

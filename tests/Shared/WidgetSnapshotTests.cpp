/*
 * Checks WidgetSnapshot's JSON encoding against a golden fixture file, then the strict rules its
 * decoder applies, then WidgetShared's snapshot file on disk. goldenSnapshot() must stay equal to
 * what the fixture holds, and goldenWith derives unusual or broken variants by plain text
 * replacement in that file. Encoding refuses non-finite numbers and leaves out absent optionals.
 * Decoding gives no value when a required field is missing, null or of the wrong type. The file
 * tests run in the test home and cover folder permissions, keeping the old file after a failed
 * write, and a FIFO in place of the file.
 */
#include "Shared/Widget/WidgetShared.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace orvalis;

namespace {

QByteArray golden()
{
    QFile file(QStringLiteral(ORVALIS_TEST_FIXTURES_ROOT "/widget/widget.json"));
    // A failed open is recorded but not fatal: readAll then gives an empty array, and the later
    // comparisons fail instead.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

WidgetSnapshot goldenSnapshot()
{
    WidgetSnapshot snapshot;
    // The date counts seconds since 2001, and its .5 checks that fractions survive encoding.
    snapshot.date = Date::fromReferenceDate(800000000.5);
    snapshot.score = 72;
    snapshot.label = "Good";
    snapshot.fixes = {{"Memory is tight", "Swap is 5 GB", true, "memory"}};
    snapshot.tiles = {{"cpu", "12%", "8 cores", {1.5, 2, 30.25}, 100.0},
                      {"memory", "9.1 GB", "of 16 GB", {}, std::nullopt}};
    // The second app has no bundle path and a name with quotes and non-ASCII text, which exercises
    // string escaping.
    snapshot.apps = {{"Editor", QString("/usr/share/applications/org.example.Editor.desktop"), "2.1 GB", 1},
                     {QString::fromUtf8("Terminal \"dev\" é"), std::nullopt, "512 MB", 0.25}};
    return snapshot;
}

// The golden file with one piece of text replaced.
QByteArray goldenWith(const char* from, const char* to)
{
    QByteArray json = golden();
    // Failing when the text is missing keeps a stale pattern from quietly testing the unchanged
    // golden file.
    EXPECT_TRUE(json.contains(from)) << from;
    return json.replace(from, to);
}

} // namespace

TEST(WidgetSnapshot, GoldenFileEncodesAndDecodes)
{
    EXPECT_EQ(WidgetSnapshot::decode(golden()), goldenSnapshot());
    const auto encoded = WidgetSnapshot::encode(goldenSnapshot());
    ASSERT_TRUE(encoded);
    // Encoding must match the fixture byte for byte, so key order and number formatting are fixed.
    EXPECT_EQ(*encoded, golden());
    EXPECT_FALSE(encoded->endsWith('\n'));
}

TEST(WidgetSnapshot, EmptyListsRoundTrip)
{
    WidgetSnapshot snapshot;
    // 1700000000 seconds since 1970, minus the 978307200 seconds between 1970 and 2001, gives the
    // 721692800 checked below.
    snapshot.date = Date::fromSecondsSince1970(1700000000);
    snapshot.score = 100;
    snapshot.label = "Excellent";
    const auto encoded = WidgetSnapshot::encode(snapshot);
    ASSERT_TRUE(encoded);
    EXPECT_TRUE(encoded->contains(R"("fixes":[])"));
    EXPECT_TRUE(encoded->contains(R"("tiles":[])"));
    EXPECT_TRUE(encoded->contains(R"("apps":[])"));
    EXPECT_TRUE(encoded->contains(R"("date":721692800)")); // seconds since 2001
    EXPECT_EQ(WidgetSnapshot::decode(*encoded), snapshot);
    // Said only while something is being checked, and read back.
    EXPECT_FALSE(encoded->contains("checking"));
    snapshot.checking = QStringLiteral("Checking");
    EXPECT_EQ(WidgetSnapshot::decode(*WidgetSnapshot::encode(snapshot)), snapshot);
}

TEST(WidgetSnapshot, DecodingRules)
{
    struct Case {
        const char* name;
        QByteArray json;
        bool readable;
    };
    // Decoding tolerates null for an optional field (read as absent), unknown keys, any key order,
    // JSON escapes and 72.0 for an integer. It fails on any of these: a missing or null required
    // field, a wrong type, a fractional or out-of-int score, 1e400 beyond double range, a
    // non-object top level, trailing text, or an empty input.
    const Case cases[] = {
        {"null maxValue and bundlePath are absent",
         goldenWith(R"("maxValue":100)", R"("maxValue":null)").replace(R"("bundlePath":"/usr/share/applications/org.example.Editor.desktop")", R"("bundlePath":null)"),
         true},
        {"unknown keys at every level",
         goldenWith(R"("score":72)", R"("score":72,"extra":{"x":[1]})")
             .replace(R"("critical":true)", R"("critical":true,"more":null)")
             .replace(R"("points":[])", R"("points":[],"z":"")"),
         true},
        {"keys in another order", goldenWith(R"("label":"Good","score":72)", R"("score":72,"label":"Good")"), true},
        {"escaped slash and unicode", goldenWith(R"("name":"Editor")", R"("name":"Edit\/\u006fr")"), true},
        {"whole number written as a double", goldenWith(R"("score":72)", R"("score":72.0)"), true},
        {"first app lacks memory", goldenWith(R"("memory":"2.1 GB",)", ""), false},
        {"missing date", goldenWith(R"("date":800000000.5,)", ""), false},
        {"null required list", goldenWith(R"("fixes":[)", R"("fixes":null,"x":[)"), false},
        {"null required text", goldenWith(R"("label":"Good")", R"("label":null)"), false},
        {"score as text", goldenWith(R"("score":72)", R"("score":"72")"), false},
        {"fractional score", goldenWith(R"("score":72)", R"("score":72.5)"), false},
        {"score beyond int", goldenWith(R"("score":72)", R"("score":1e12)"), false},
        {"critical as text", goldenWith(R"("critical":true)", R"("critical":"true")"), false},
        {"text in points", goldenWith(R"([1.5,2,30.25])", R"([1.5,"2",30.25])"), false},
        {"maxValue as text", goldenWith(R"("maxValue":100)", R"("maxValue":"100")"), false},
        {"bundlePath as number", goldenWith(R"("bundlePath":"/usr/share/applications/org.example.Editor.desktop")", R"("bundlePath":1)"), false},
        {"a fix that is no object", goldenWith(R"("fixes":[{)", R"("fixes":[1,{)"), false},
        {"number out of range", goldenWith(R"("fraction":0.25)", R"("fraction":1e400)"), false},
        {"top level is an array", "[" + golden() + "]", false},
        {"trailing garbage", golden() + "x", false},
        {"empty file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = WidgetSnapshot::decode(c.json);
        EXPECT_EQ(decoded.has_value(), c.readable);
    }
    // Case 0 is decoded again to confirm both nulls came back as empty optionals, not merely that
    // decoding succeeded.
    const auto nulls = WidgetSnapshot::decode(cases[0].json);
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->tiles[0].maxValue, std::nullopt);
    EXPECT_EQ(nulls->apps[0].bundlePath, std::nullopt);
}

TEST(WidgetSnapshot, AbsentOptionalsAreLeftOutAndNonFiniteNumbersRefused)
{
    const auto encoded = WidgetSnapshot::encode(goldenSnapshot());
    ASSERT_TRUE(encoded);
    // Only the first tile and the first app carry these values, so one occurrence each shows the
    // absent ones were left out rather than written as null.
    EXPECT_EQ(encoded->count("maxValue"), 1);
    EXPECT_EQ(encoded->count("bundlePath"), 1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each spoiler puts one non-finite number in a different place: the date, a chart point, an
    // optional maximum and an app fraction.
    const std::function<void(WidgetSnapshot&)> spoilers[] = {
        [&](WidgetSnapshot& s) { s.date = Date::fromSecondsSince1970(inf); },
        [&](WidgetSnapshot& s) { s.tiles[0].points[1] = nan; },
        [&](WidgetSnapshot& s) { s.tiles[1].maxValue = -inf; },
        [&](WidgetSnapshot& s) { s.apps[1].fraction = nan; },
    };
    for (const auto& spoil : spoilers) {
        WidgetSnapshot snapshot = goldenSnapshot();
        spoil(snapshot);
        EXPECT_EQ(WidgetSnapshot::encode(snapshot), std::nullopt);
    }
}

TEST(WidgetShared, SnapshotFileLivesInTheDataFolderAndIsWrittenWhole)
{
    const QString url = WidgetShared::snapshotURL();
    EXPECT_TRUE(url.startsWith(test::temporaryHome())) << url.toStdString();
    EXPECT_TRUE(url.endsWith("/Orvalis/Widget/widget.json"));
    // Only the path is computed here; the folder appears on the first write.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(url).absolutePath())); // asking created nothing

    EXPECT_EQ(WidgetShared::readSnapshot(), std::nullopt);
    ASSERT_TRUE(WidgetShared::writeSnapshot(goldenSnapshot()));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(url).absolutePath()).constData(), &info), 0);
    // The data folder is open to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(WidgetShared::readSnapshot(), goldenSnapshot());

    // A snapshot that cannot be encoded leaves the previous file in place.
    WidgetSnapshot broken = goldenSnapshot();
    broken.apps[0].fraction = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(WidgetShared::writeSnapshot(broken));
    EXPECT_EQ(WidgetShared::readSnapshot(), goldenSnapshot());
}

TEST(WidgetShared, FifoInPlaceOfTheFileDoesNotHang)
{
    const QString path = test::temporaryHome() + "/fifo-widget.json";
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    // With no writer on the FIFO, a plain blocking open would wait indefinitely, so the read must
    // give up with no value within two seconds.
    EXPECT_EQ(WidgetShared::readSnapshot(path), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

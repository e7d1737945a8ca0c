/*
 * Tests HealthProvider, which reads the widget's snapshot file into a timeline, and the built-in
 * preview sample. While a LogCapture lives, it routes Qt messages into a static list, so each test
 * can check the one line a read logs. TickingClock moves 7 seconds later at each reading, so a
 * date shows which reading produced it. Cases cover a missing file, a file from
 * WidgetShared::writeSnapshot, strict decoding of altered bytes, and how preview and placeholder
 * choose between the sample and the file.
 */
#include "OrvalisWidget/Provider/HealthProvider.h"
#include "OrvalisWidget/Provider/WidgetPreview.h"
#include "Shared/Widget/WidgetShared.h"
#include "platform/fake/FakeClock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace orvalis {
namespace {

struct LogLine {
    QtMsgType type;
    QString category;
    QString text;
};

// A function-local static because the handler below captures nothing, which lets it convert to the
// plain function pointer qInstallMessageHandler takes.
QList<LogLine>& captured()
{
    static QList<LogLine> lines;
    return lines;
}

// Collects what the provider logs while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // Cleared first so only lines logged after this capture starts count; tests create it
        // after the provider, so only the timeline call is seen.
        captured().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            captured().append({type, QString::fromUtf8(context.category), text});
        });
    }
    // Restores the previous handler so later tests log normally.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    QList<LogLine> lines() const { return captured(); }

private:
    QtMessageHandler previous_;
};

// The clock reads later each time it is asked, as real time does.
class TickingClock final : public Clock {
public:
    Date now() const override
    {
        // The first reading gives 1'767'000'000, the next 1'767'000'007, and so on.
        const Date date = Date::fromSecondsSince1970(next_);
        next_ += 7;
        return date;
    }
    double monotonic() const override { return 0; }
    double uptime() const override { return 0; }

private:
    // mutable so the const now() can advance it.
    mutable double next_ = 1'767'000'000;
};

class HealthProviderTest : public ::testing::Test {
protected:
    // The file does not exist until a test writes it.
    QString path() const { return dir_.filePath(QStringLiteral("widget.json")); }
    void write(const QByteArray& bytes)
    {
        // A failing ASSERT returns from this helper only, and the caller goes on with whatever the
        // file holds.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    WidgetSnapshot snapshot() const
    {
        WidgetSnapshot s = widgetSnapshotPreview();
        s.date = Date::fromReferenceDate(794050200); // 2026-03-01T09:30:00Z
        return s;
    }

    QTemporaryDir dir_;
    FakeClock clock_;
};

TEST_F(HealthProviderTest, NoFileGivesOneEntryWithoutSnapshotAndOneErrorLine)
{
    TickingClock clock;
    const HealthProvider provider(clock, path());
    LogCapture log;
    const HealthTimeline timeline = provider.timeline({});
    ASSERT_EQ(timeline.entries.size(), 1);
    EXPECT_FALSE(timeline.entries.first().snapshot);
    // The reload time is read after the file: 900 s after the second reading of the clock.
    EXPECT_EQ(timeline.entries.first().date.secondsSince1970, 1'767'000'000);
    EXPECT_EQ(timeline.reloadAfter.secondsSince1970, 1'767'000'007 + 900);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().type, QtCriticalMsg);
    EXPECT_EQ(log.lines().first().category, QStringLiteral("com.tolvanero.Orvalis.Widget.provider"));
    EXPECT_EQ(log.lines().first().text, QStringLiteral("cannot read snapshot: No such file or directory"));
}

TEST_F(HealthProviderTest, ReadsWhatTheAppWritesAndLogsIt)
{
    ASSERT_TRUE(WidgetShared::writeSnapshot(snapshot(), path()));
    const HealthProvider provider(clock_, path());
    LogCapture log;
    const HealthTimeline timeline = provider.timeline({});
    ASSERT_EQ(timeline.entries.size(), 1);
    // The snapshot round-trips unchanged, and the entry is dated with the clock's now rather than
    // the snapshot's own date.
    EXPECT_EQ(timeline.entries.first().snapshot, snapshot());
    EXPECT_EQ(timeline.entries.first().date, clock_.now());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().type, QtInfoMsg);
    EXPECT_EQ(log.lines().first().text, QStringLiteral("read snapshot: score 82, 3 fixes, written 2026-03-01T09:30:00Z"));
}

TEST_F(HealthProviderTest, DecodesOnlyWholeSnapshots)
{
    // encode returns an optional; dereferencing assumes the sample encodes.
    const QByteArray good = *WidgetSnapshot::encode(snapshot());
    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodes;
    };
    QByteArray extraKey = good;
    // The replacements rely on the compact encoding starting with {"apps" and holding "score":82;
    // otherwise a case would test the good bytes.
    extraKey.replace("{\"apps\"", "{\"later\":[1,2],\"apps\"");
    QByteArray noApps = good;
    noApps.replace("\"apps\"", "\"sppa\"");
    QByteArray textScore = good;
    textScore.replace("\"score\":82", "\"score\":\"82\"");
    // An unknown key is tolerated, but a renamed required key, a wrong value type or broken JSON
    // each give no snapshot.
    const Case cases[] = {
        {"as written", good, true},
        {"extra key", extraKey, true},
        {"no apps", noApps, false},
        {"score as text", textScore, false},
        {"not JSON", "{", false},
    };
    for (const Case& c : cases) {
        write(c.bytes);
        LogCapture log;
        EXPECT_EQ(HealthProvider(clock_, path()).timeline({}).entries.first().snapshot.has_value(), c.decodes)
            << c.name;
        // Exactly one line per read, success or failure, and only failures carry the error prefix.
        ASSERT_EQ(log.lines().size(), 1) << c.name;
        EXPECT_EQ(log.lines().first().text.startsWith(QStringLiteral("cannot read snapshot: ")), !c.decodes) << c.name;
    }
}

TEST_F(HealthProviderTest, PreviewAndPlaceholderShowTheSample)
{
    const HealthProvider provider(clock_, path());
    // With no file, a preview request gets the sample and a normal request gets nothing.
    const auto preview = provider.snapshot({.isPreview = true}).snapshot;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->score, 82);
    EXPECT_EQ(preview->label, QStringLiteral("Good"));
    EXPECT_FALSE(provider.snapshot({.isPreview = false}).snapshot);

    WidgetSnapshot onDisk = snapshot();
    onDisk.score = 12;
    ASSERT_TRUE(WidgetShared::writeSnapshot(onDisk, path()));
    // Once a file exists the placeholder still shows the sample, while a preview request prefers
    // the file's score.
    EXPECT_EQ(provider.placeholder().snapshot, widgetSnapshotPreview());
    EXPECT_EQ(provider.snapshot({.isPreview = true}).snapshot->score, 12);
}

TEST(WidgetPreview, SampleValues)
{
    const WidgetSnapshot& preview = widgetSnapshotPreview();
    ASSERT_EQ(preview.fixes.size(), 3);
    EXPECT_EQ(preview.fixes[1].page, QStringLiteral("devServers"));
    ASSERT_EQ(preview.tiles.size(), 4);
    EXPECT_EQ(preview.tiles[2].maxValue, std::nullopt);
    EXPECT_EQ(preview.tiles[0].points.size(), 30);
    // cpu: base 8, amplitude 18, phase 0.
    EXPECT_DOUBLE_EQ(preview.tiles[0].points[0], 8 + 18 * 0.5);
    EXPECT_DOUBLE_EQ(preview.tiles[0].points[3], 8 + 18 * (std::sin(1.0) + 1) / 2);
    EXPECT_EQ(preview.apps[1].fraction, 0.74);
}

} // namespace
} // namespace orvalis

/*
 * Checks that StreamRestoreFile::encode and decode round-trip a list of ChangedStream records,
 * that decode keeps only well-formed lines in either line format, and that writing a list in which
 * no stream has a written level removes the file on disk. Each record holds, in order, an id, a
 * pid, a name, a mute flag with per-channel volumes, and an optional second mute-and-volumes pair
 * (StreamLevel), as the "stream" lines below spell out.
 */
#include "platform/linux/audio/StreamRestoreFile.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace orvalis {
namespace {

TEST(StreamRestoreFileTests, KeepsOnlyWellFormedLines)
{
    // The first record has a name and two channels; the second has an empty name, one channel, and
    // mute set in both pairs, so both flag values and both name cases pass through encode.
    const std::vector<ChangedStream> streams = {{7,
                                                 1234,
                                                 QStringLiteral("name:Alpha player"),
                                                 {false, {65536, 65536}},
                                                 StreamLevel{false, {32768, 32768}}},
                                                {9, 55, QString(), {true, {30000}}, StreamLevel{true, {0}}}};
    // Equality of the whole vector means every field, including the optional level, survives
    // encoding unchanged.
    EXPECT_EQ(StreamRestoreFile::decode(StreamRestoreFile::encode(streams)), streams);
    // A stream someone else changed since is not on file.
    EXPECT_TRUE(StreamRestoreFile::encode({{7, 1234, QString(), {false, {65536}}, std::nullopt}}).isEmpty());

    // In the first line the name "name%3AAlpha" decodes to "name:Alpha", so names are
    // percent-encoded. In the older line format, "5 66 1 40000 40000" reads as id 5, pid 66,
    // muted, two channels of 40000, with no level. "8 0 0 65536" falls for its zero pid, and the
    // line with 33 channel values falls too.
    const QByteArray damaged =
        "stream 7 1234 name%3AAlpha 0:65536,65536 0:32768,32768\n"
        "stream 8 0 - 0:65536 0:100\n"           // no pid
        "stream 9 55 - 2:65536 0:100\n"          // mute neither 0 nor 1
        "stream 10 55 - 0: 0:100\n"              // no volume
        "stream 11 55 - 0:65536 0:99999999999\n" // volume out of range
        "stream 12 55 - 0:65536\n"               // nothing written
        "stream x 55 - 0:65536 0:100\n"
        "5 66 1 40000 40000\n" // an earlier version's line
        "8 0 0 65536\n"
        "13 55 1 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33\n";
    // Only two records come back, in file order: the first stream line and the older-format line
    // for id 5. Every other line is dropped, with no error reported.
    EXPECT_EQ(StreamRestoreFile::decode(damaged),
              (std::vector<ChangedStream>{{7,
                                           1234,
                                           QStringLiteral("name:Alpha"),
                                           {false, {65536, 65536}},
                                           StreamLevel{false, {32768, 32768}}},
                                          {5, 66, QString(), {true, {40000, 40000}}, std::nullopt}}));
}

TEST(StreamRestoreFileTests, AListWithNothingWrittenRemovesTheFile)
{
    // The file sits under the test's temporary home, so the test's writes and removal touch
    // nothing outside it.
    const StreamRestoreFile file(test::temporaryHome() + QStringLiteral("/run-orvalis"));
    file.write({{1, 2, QString(), {false, {100}}, StreamLevel{false, {50}}}});
    EXPECT_EQ(file.read().size(), 1u);
    // The only record now has no level, so encode gives nothing to write; write then deletes the
    // file rather than leaving it empty, as the next two checks confirm.
    file.write({{1, 2, QString(), {false, {100}}, std::nullopt}});
    EXPECT_TRUE(file.read().empty());
    EXPECT_FALSE(QFile::exists(file.path()));
}

} // namespace
} // namespace orvalis

/*
 * Checks that HIDTemperatures::open refuses a missing source or one with no usable named sensor,
 * and that read() averages readings sharing a name while dropping implausible, non-finite and
 * absent values. The fake source counts reads per entry, which shows which services are skipped
 * without being read.
 */
#include "app/Sensors/Temperatures/HIDTemperatures.h"
#include "platform/fake/sensors/FakeHidTemperatureSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis {
namespace {

using Entry = FakeHidTemperatureSource::Entry;

TEST(HIDTemperatures, NoObjectWithoutAUsableSensor)
{
    EXPECT_EQ(HIDTemperatures::open(nullptr), nullptr);
    EXPECT_EQ(HIDTemperatures::open(std::make_unique<FakeHidTemperatureSource>(QList<Entry>{})), nullptr);
    // A calibration sensor plus an unnamed service leave nothing usable, so open still returns
    // null.
    EXPECT_EQ(HIDTemperatures::open(std::make_unique<FakeHidTemperatureSource>(
                  QList<Entry>{{QStringLiteral("PMU tcal"), 40}, {std::nullopt, 40}})),
              nullptr);
}

TEST(HIDTemperatures, AveragesSharedNamesAndKeepsOnlyPlausibleReadings)
{
    auto owned = std::make_unique<FakeHidTemperatureSource>(QList<Entry>{
        {QStringLiteral("PMU tdie1"), 50},
        {QStringLiteral("PMU tcal"), 45},
        {QStringLiteral("PMU tdie1"), 54},
        {std::nullopt, 70},
        {QStringLiteral("Zero"), 0},
        {QStringLiteral("Top"), 150},
        {QStringLiteral("Over"), 151},
        {QStringLiteral("NaN"), std::nan("")},
        {QStringLiteral("NoEvent"), std::nullopt},
        {QStringLiteral("Mixed"), 151},
        {QStringLiteral("Mixed"), 30},
    });
    auto* source = owned.get();
    auto hid = HIDTemperatures::open(std::move(owned));
    ASSERT_NE(hid, nullptr);

    // Both tdie1 readings are kept, (50 + 54) / 2 = 52. Of the two Mixed readings, 151 is dropped
    // before averaging, leaving 30. Zero, 151, NaN and a missing event are left out, while 150 is
    // kept.
    const QHash<QString, double> expected{{QStringLiteral("PMU tdie1"), 52}, {QStringLiteral("Top"), 150}, {QStringLiteral("Mixed"), 30}};
    EXPECT_EQ(hid->read(), expected);
    // The calibration sensor and services without a product are never read.
    EXPECT_EQ(source->reads[1], 0);
    EXPECT_EQ(source->reads[3], 0);
}

} // namespace
} // namespace orvalis

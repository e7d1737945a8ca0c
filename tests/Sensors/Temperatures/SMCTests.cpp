/*
 * Exercises SMC over a fake port. Each value lookup sends an information record for the key, then
 * a read record, and decodes the reply by its reported type and size. The fixture hands ownership
 * of the port to SMC but keeps a raw pointer. Tests use it to script key replies and failures on
 * the port and to inspect every record sent. The cases cover byte layout, each decoded type, size
 * limits, call failures and malformed keys.
 */
#include "app/Sensors/Temperatures/SMC.h"
#include "platform/fake/sensors/FakeSmcPort.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvalis {
namespace {

struct SmcFixture : testing::Test {
    SmcFixture()
    {
        auto owned = std::make_unique<FakeSmcPort>();
        // Taken before the move, since owned is empty afterwards; the pointer stays valid as long
        // as smc holds the port.
        port = owned.get();
        smc = SMC::open(std::move(owned));
    }
    FakeSmcPort* port = nullptr;
    std::unique_ptr<SMC> smc;
};

TEST(SMCOpen, NoPortGivesNoController)
{
    EXPECT_EQ(SMC::open(nullptr), nullptr);
}

TEST_F(SmcFixture, SendsTheInformationThenTheReadCommandAsLaidOutRecords)
{
    port->setFloat("TC0D", 42.5f);
    ASSERT_EQ(smc->value(u"TC0D"), 42.5);
    ASSERT_EQ(port->sent.size(), 2);
    // Both records go through the same selector.
    EXPECT_EQ(port->selectors, (QList<uint32_t>{2, 2}));

    // The key's first character sits in the most significant byte: reversed in memory.
    SmcRecord info;
    // Assigned in reverse, so the key TC0D is stored as D, 0, C, T.
    info.bytes[0] = 'D', info.bytes[1] = '0', info.bytes[2] = 'C', info.bytes[3] = 'T';
    info.bytes[42] = 9;
    EXPECT_EQ(port->sent[0].bytes, info.bytes);

    // The read record repeats the information record's bytes and then sets the bytes below,
    // including the type code, reversed the same way as the key.
    SmcRecord read = info;
    read.bytes[28] = 4;
    read.bytes[32] = ' ', read.bytes[33] = 't', read.bytes[34] = 'l', read.bytes[35] = 'f';
    read.bytes[42] = 5;
    EXPECT_EQ(port->sent[1].bytes, read.bytes);
}

TEST_F(SmcFixture, DecodesEveryKnownTypeAndRejectsShortOrUnknownValues)
{
    struct Case {
        const char* type;
        std::vector<uint8_t> bytes;
        std::optional<double> expected;
    };
    // Worked values: fpe2 0x1f40 is 8000, and a quarter of it is 2000. For sp78, 0x2d80 over 256
    // is 45.5, and 0xff00 read as signed is -256, giving -1. The flt bytes form a little-endian
    // float, while ui16 and ui32 read the most significant byte first. Every type needs its full
    // width, and unknown types give no value.
    const Case cases[] = {
        {"flt ", {0x00, 0x00, 0x2a, 0x42}, 42.5},
        {"fpe2", {0x1f, 0x40}, 2000},
        {"sp78", {0x2d, 0x80}, 45.5},
        {"sp78", {0xff, 0x00}, -1},
        {"ui8 ", {0xc8}, 200},
        {"ui16", {0x01, 0x02}, 258},
        {"ui32", {0x80, 0x00, 0x00, 0x01}, 2147483649.0},
        {"ui32", {0x00, 0x01, 0x00}, std::nullopt},
        {"flt ", {0x00, 0x00, 0x2a}, std::nullopt},
        {"fpe2", {0x1f}, std::nullopt},
        {"sp78", {0x2d}, std::nullopt},
        {"ui16", {0x01}, std::nullopt},
        {"si8 ", {0x01}, std::nullopt},
        {"ch8*", {'a', 'b', 'c', 'd'}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " with " + std::to_string(c.bytes.size()) + " bytes");
        std::vector<uint8_t> bytes = c.bytes;
        port->keys.clear();
        // Each case replaces all keys, and the reported size equals the byte count, so only the
        // type and length decide the result.
        port->keys[FakeSmcPort::code("KEY0")] = {*SmcRecord::fourCharCode(c.type), bytes, uint32_t(bytes.size())};
        EXPECT_EQ(smc->value(u"KEY0"), c.expected);
    }
}

TEST_F(SmcFixture, OnlyTheReportedSizeOfTheReplyIsDecoded)
{
    // The reply carries more bytes than the key's size; a 1-byte "ui16" is too short.
    port->set("F0Ac", "ui16", {0x01, 0x02}).size = 1;
    EXPECT_EQ(smc->value(u"F0Ac"), std::nullopt);
}

TEST_F(SmcFixture, SizeMustBeBetweenOneAndThirtyTwo)
{
    port->set("SZ00", "ui8 ", {7}).size = 0;
    port->set("SZ32", "ui8 ", {7}).size = 32;
    port->set("SZ33", "ui8 ", {7}).size = 33;

    EXPECT_EQ(smc->value(u"SZ00"), std::nullopt);
    EXPECT_EQ(smc->value(u"SZ33"), std::nullopt);
    // Rejected sizes never reach the read command.
    EXPECT_EQ(port->sent.size(), 2);
    EXPECT_EQ(smc->value(u"SZ32"), 7);
}

TEST_F(SmcFixture, AFailedCallOrAnErrorResultGivesNoValue)
{
    port->setFloat("INFF", 1).infoCallFails = true;
    port->setFloat("INFR", 1).infoResult = 0x84;
    port->setFloat("REDF", 1).readCallFails = true;
    port->setFloat("REDR", 1).readResult = 0x85;

    // NONE was never set, so a key the port does not know also gives no value.
    for (const char16_t* key : {u"INFF", u"INFR", u"REDF", u"REDR", u"NONE"}) {
        SCOPED_TRACE(QString::fromUtf16(key).toStdString());
        EXPECT_EQ(smc->value(key), std::nullopt);
    }
}

TEST_F(SmcFixture, KeysMustBeFourBytesOfUtf8)
{
    port->setFloat("F1Ac", 1);
    // Té0P has four characters, but é takes two bytes in UTF-8, so it is five bytes long.
    for (const char16_t* key : {u"F10Ac", u"F1A", u"", u"Té0P"}) {
        SCOPED_TRACE(QString::fromUtf16(key).toStdString());
        EXPECT_EQ(smc->value(key), std::nullopt);
    }
    // Malformed keys are refused before anything reaches the port.
    EXPECT_TRUE(port->sent.isEmpty());
}

TEST_F(SmcFixture, NonFiniteFloatsPassThroughForTheCallerToJudge)
{
    port->setFloat("FNum", std::numeric_limits<float>::infinity());
    const auto value = smc->value(u"FNum");
    ASSERT_TRUE(value);
    EXPECT_TRUE(std::isinf(*value));
}

} // namespace
} // namespace orvalis

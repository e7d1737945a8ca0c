/*
 * Reads one controller key in two round trips through the owned port. A key-info request returns
 * the value's size and type code, then a read request carrying that size and type returns the
 * bytes, which decode turns into a double according to the type. call wraps each round trip and
 * turns both a failed port call and a non-success result code into none, so value gives none on
 * any failure. open refuses a null port, so every SMC object has one.
 */
#include "app/Sensors/Temperatures/SMC.h"

#include <QByteArray>

#include <bit>

namespace orvalis {

namespace {

// The array holds the four characters plus the terminating NUL, and only the four characters are
// packed, so these case labels compare directly with the type codes the controller reports.
constexpr uint32_t code(const char (&text)[5])
{
    return *SmcRecord::fourCharCode(std::string_view(text, 4));
}

// The first byte is the high byte: {0x01, 0x02} gives 0x0102 = 258. Every caller checks that the
// span holds at least two bytes.
uint16_t bigEndian16(std::span<const uint8_t> bytes)
{
    return uint16_t(bytes[0] << 8 | bytes[1]);
}

} // namespace

std::unique_ptr<SMC> SMC::open(std::unique_ptr<SmcPort> port)
{
    if (!port) return nullptr;
    return std::unique_ptr<SMC>(new SMC(std::move(port)));
}

std::optional<double> SMC::value(QStringView key)
{
    const QByteArray utf8 = key.toUtf8();
    const auto packed = SmcRecord::fourCharCode(std::string_view(utf8.constData(), size_t(utf8.size())));
    // A key that fourCharCode cannot pack gives none before any controller call is made.
    if (!packed) return std::nullopt;

    SmcRecord request;
    request.setKey(*packed);
    request.setCommand(SmcRecord::readKeyInfo);
    const auto info = call(request);
    if (!info) return std::nullopt;
    const uint32_t size = info->dataSize();
    // A size of zero, or one larger than a record's value buffer, cannot be read back in one
    // reply, so such keys give none.
    if (size < 1 || size > SmcRecord::valueCapacity) return std::nullopt;

    // The same record is reused, so its key stays set. The size and type from the info reply tell
    // the controller what to return.
    request.setDataSize(size);
    request.setDataType(info->dataType());
    request.setCommand(SmcRecord::readKeyBytes);
    const auto reply = call(request);
    if (!reply) return std::nullopt;
    // Only the first size bytes of the reply buffer belong to the value. The rest of the buffer is
    // ignored.
    return decode(info->dataType(), reply->value().first(size));
}

std::optional<SmcRecord> SMC::call(const SmcRecord& input)
{
    SmcRecord output;
    if (!port_->callStructMethod(SmcRecord::structSelector, input, output)) return std::nullopt;
    if (output.result() != SmcRecord::resultSuccess) return std::nullopt;
    return output;
}

std::optional<double> SMC::decode(uint32_t type, std::span<const uint8_t> bytes)
{
    switch (type) {
    case code("flt "): {
        if (bytes.size() < 4) return std::nullopt;
        // Unlike the integer and fixed-point cases below, a "flt " value is assembled least
        // significant byte first, then reinterpreted bit for bit as a float.
        uint32_t raw = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
            | uint32_t(bytes[3]) << 24;
        return double(std::bit_cast<float>(raw));
    }
    case code("fpe2"):
        if (bytes.size() < 2) return std::nullopt;
        // Unsigned with two fraction bits: 0x00C8 = 200, and 200 / 4 = 50.0.
        return bigEndian16(bytes) / 4.0;
    case code("sp78"):
        if (bytes.size() < 2) return std::nullopt;
        // Signed with eight fraction bits: 0x3200 = 12800, and 12800 / 256 = 50.0. 0xFF00 reads as
        // -1.0.
        return int16_t(bigEndian16(bytes)) / 256.0;
    case code("ui8 "):
        if (bytes.empty()) return std::nullopt;
        return double(bytes[0]);
    case code("ui16"):
        if (bytes.size() < 2) return std::nullopt;
        return double(bigEndian16(bytes));
    case code("ui32"):
        if (bytes.size() < 4) return std::nullopt;
        return double(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]));
    default:
        return std::nullopt;
    }
}

} // namespace orvalis

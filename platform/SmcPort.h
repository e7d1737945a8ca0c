#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace orvalis {

// The 80-byte parameter record exchanged with the system management controller. Every byte
// that is not set is zero; multi-byte fields are little-endian.
class SmcRecord {
public:
    static constexpr std::size_t size = 80;
    static constexpr std::size_t keyOffset = 0;
    static constexpr std::size_t dataSizeOffset = 28;
    static constexpr std::size_t dataTypeOffset = 32;
    static constexpr std::size_t resultOffset = 40;
    static constexpr std::size_t commandOffset = 42;
    static constexpr std::size_t valueOffset = 48;
    static constexpr std::size_t valueCapacity = 32;

    static constexpr uint8_t readKeyInfo = 9;
    static constexpr uint8_t readKeyBytes = 5;
    static constexpr uint8_t resultSuccess = 0;
    static constexpr uint8_t resultKeyNotFound = 0x84;

    // The user-client method that takes and returns one record.
    static constexpr uint32_t structSelector = 2;

    // Packs four ASCII characters with the first one in the most significant byte. Anything
    // but exactly four bytes has no code.
    static constexpr std::optional<uint32_t> fourCharCode(std::string_view text)
    {
        if (text.size() != 4) return std::nullopt;
        uint32_t code = 0;
        for (char c : text) code = (code << 8) | static_cast<uint8_t>(c);
        return code;
    }

    static std::array<char, 4> fourChars(uint32_t code)
    {
        return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    }

    uint32_t key() const { return readUInt32(keyOffset); }
    void setKey(uint32_t key) { writeUInt32(keyOffset, key); }
    uint32_t dataSize() const { return readUInt32(dataSizeOffset); }
    void setDataSize(uint32_t size) { writeUInt32(dataSizeOffset, size); }
    uint32_t dataType() const { return readUInt32(dataTypeOffset); }
    void setDataType(uint32_t type) { writeUInt32(dataTypeOffset, type); }
    uint8_t result() const { return bytes[resultOffset]; }
    void setResult(uint8_t result) { bytes[resultOffset] = result; }
    uint8_t command() const { return bytes[commandOffset]; }
    void setCommand(uint8_t command) { bytes[commandOffset] = command; }

    std::span<uint8_t, valueCapacity> value() { return std::span(bytes).subspan<valueOffset, valueCapacity>(); }
    std::span<const uint8_t, valueCapacity> value() const
    {
        return std::span(bytes).subspan<valueOffset, valueCapacity>();
    }

    std::array<uint8_t, size> bytes{};

private:
    uint32_t readUInt32(std::size_t offset) const
    {
        return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16
            | uint32_t(bytes[offset + 3]) << 24;
    }
    void writeUInt32(std::size_t offset, uint32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
    }
};

static_assert(sizeof(SmcRecord) == SmcRecord::size);

// An open connection to the management controller's user client. Not thread-safe: its one owner
// serialises the calls.
class SmcPort {
public:
    virtual ~SmcPort() = default;
    // Sends one record to the given method and fills the reply. False when the call itself
    // failed; a controller-side failure is a reply whose result byte is not zero.
    virtual bool callStructMethod(uint32_t selector, const SmcRecord& input, SmcRecord& output) = 0;

    // This machine's controller, or none when it has none.
    static std::unique_ptr<SmcPort> openSystem();
};

} // namespace orvalis

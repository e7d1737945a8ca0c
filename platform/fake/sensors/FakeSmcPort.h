#pragma once

#include "platform/SmcPort.h"

#include <QHash>
#include <QList>

#include <bit>
#include <vector>

namespace orvalis {

// A controller scripted key by key. Each key answers the information command with its type and
// size and the read command with its bytes; the test can make a key's call fail or its reply
// carry an error result for either command. Every record sent is kept.
class FakeSmcPort final : public SmcPort {
public:
    struct Key {
        uint32_t type = 0;
        std::vector<uint8_t> bytes;
        uint32_t size = 0;            // reported by the information command
        bool infoCallFails = false;
        uint8_t infoResult = 0;
        bool readCallFails = false;
        uint8_t readResult = 0;
    };

    static uint32_t code(const char (&text)[5]) { return *SmcRecord::fourCharCode(std::string_view(text, 4)); }

    Key& set(const char (&key)[5], const char (&type)[5], std::vector<uint8_t> bytes)
    {
        Key& entry = keys[code(key)];
        entry.type = code(type);
        entry.size = uint32_t(bytes.size());
        entry.bytes = std::move(bytes);
        return entry;
    }

    // A "flt " key as the controller sends it: four little-endian bytes.
    Key& setFloat(const char (&key)[5], float value)
    {
        const auto raw = std::bit_cast<uint32_t>(value);
        return set(key, "flt ", {uint8_t(raw), uint8_t(raw >> 8), uint8_t(raw >> 16), uint8_t(raw >> 24)});
    }

    bool callStructMethod(uint32_t selector, const SmcRecord& input, SmcRecord& output) override
    {
        sent.append(input);
        selectors.append(selector);
        output = SmcRecord();
        const auto entry = keys.constFind(input.key());
        if (entry == keys.cend()) {
            output.setResult(SmcRecord::resultKeyNotFound);
            return true;
        }
        if (input.command() == SmcRecord::readKeyInfo) {
            if (entry->infoCallFails) return false;
            output.setResult(entry->infoResult);
            output.setDataSize(entry->size);
            output.setDataType(entry->type);
        } else {
            if (entry->readCallFails) return false;
            output.setResult(entry->readResult);
            auto value = output.value();
            for (std::size_t i = 0; i < entry->bytes.size() && i < value.size(); ++i) value[i] = entry->bytes[i];
        }
        return true;
    }

    QHash<uint32_t, Key> keys;
    QList<SmcRecord> sent;
    QList<uint32_t> selectors;
};

} // namespace orvalis

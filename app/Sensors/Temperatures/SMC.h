#pragma once

#include "platform/SmcPort.h"

#include <QStringView>

#include <memory>
#include <optional>
#include <span>

namespace orvalis {

// Reads named keys from the system management controller, one key at a time: an information
// command for the key's size and type, then a read command for its bytes. Not thread-safe; the
// sensors reader serialises its use.
class SMC final {
public:
    // No object without a port (no controller on this machine).
    static std::unique_ptr<SMC> open(std::unique_ptr<SmcPort> port);

    // The decoded value of a four-character key, or none when it cannot be read or decoded.
    std::optional<double> value(QStringView key);

    // Decodes value bytes of the given type code; unknown types and short values give none.
    static std::optional<double> decode(uint32_t type, std::span<const uint8_t> bytes);

private:
    explicit SMC(std::unique_ptr<SmcPort> port) : port_(std::move(port)) {}
    std::optional<SmcRecord> call(const SmcRecord& input);

    std::unique_ptr<SmcPort> port_;
};

} // namespace orvalis

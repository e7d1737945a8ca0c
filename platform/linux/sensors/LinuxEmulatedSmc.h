#pragma once

#include "platform/SmcPort.h"

#include <QHash>

#include <memory>
#include <string>

namespace orvalis {

// A management controller answered from hwmon and a few neighbouring sysfs classes. Every key
// it knows is a "flt " of 4 bytes; keys without a source fail the information command, as the
// missing keys of a real controller do. Which file answers which key is settled once, when the
// port is opened (the key map is documented in docs/sensors.md); the values are read on each
// read command.
class LinuxEmulatedSmc final : public SmcPort {
public:
    struct Source {
        std::string path;    // empty for a fixed value
        double divisor = 1;  // file units per reported unit
        double constant = 0; // the value when there is no file
    };

    // None when nothing under `root` answers any key.
    static std::unique_ptr<LinuxEmulatedSmc> open(const std::string& root);

    bool callStructMethod(uint32_t selector, const SmcRecord& input, SmcRecord& output) override;

    // Where each key comes from; for tests and diagnostics.
    const QHash<uint32_t, Source>& keyMap() const { return keys_; }

private:
    explicit LinuxEmulatedSmc(QHash<uint32_t, Source> keys) : keys_(std::move(keys)) {}
    std::optional<float> read(const Source& source) const;

    QHash<uint32_t, Source> keys_;
};

} // namespace orvalis

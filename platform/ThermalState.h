#pragma once

namespace orvalis {

// How hard the machine is throttling to stay cool, from calm to severe.
enum class ThermalState { nominal, fair, serious, critical };

class ThermalStateSource {
public:
    virtual ~ThermalStateSource() = default;
    virtual ThermalState thermalState() const = 0;
};

} // namespace orvalis

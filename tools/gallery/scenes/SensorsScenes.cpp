// Scenes of the sensors page before the first sensor read and on a laptop with fans, sensors
// and connected devices.
#include "app/UI/Sensors/SensorsView.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/scenes/PassFixture.h"

namespace orvalis::gallery {
namespace {

// Fills only sensors and peripherals and leaves the snapshot at its default. The case fan stands
// at 0 rpm, below its 800 minimum, and the keyboard is at 14 percent.
Tick laptop()
{
    Tick tick;
    SensorsSnapshot sensors;
    sensors.cpuCelsius = 78.4;
    sensors.gpuCelsius = 61;
    sensors.socCelsius = 92.3;
    sensors.fans = {{0, QStringLiteral("CPU fan"), 3150, 1200, 6000}, {1, QStringLiteral("Case fan"), 0, 800, 2400}};
    sensors.temperatures = {
        {QStringLiteral("PMU tdie1"), 78.4},        {QStringLiteral("PMU tdie2"), 76.9},
        {QStringLiteral("pACC MTR Temp Sensor0"), 74.2}, {QStringLiteral("eACC MTR Temp Sensor3"), 58.6},
        {QStringLiteral("GPU MTR Temp Sensor1"), 61},    {QStringLiteral("gas gauge battery"), 33.5},
        {QStringLiteral("NAND CH0 temp"), 41.2},         {QStringLiteral("iwlwifi_1"), 47},
        {QStringLiteral("acpitz temp1"), 92.3},
    };
    tick.sensors = sensors;
    tick.peripherals = QList<PeripheralBattery>{{QStringLiteral("MX Master 3"), 82, PeripheralBattery::Kind::mouse},
                                                {QStringLiteral("Keychron K3"), 14, PeripheralBattery::Kind::keyboard}};
    return tick;
}

// The two scenes use separate fixture names because passFixture caches models by name. With 0
// passes, the waiting scene's model never receives the laptop readings, while the other applies
// three.
const Registration sensorsScenes{{
    {QStringLiteral("sensors-waiting"), {900, 620},
     [] { return std::make_unique<SensorsView>(passFixture(QStringLiteral("sensors-waiting"), laptop, 0)); }},
    {QStringLiteral("sensors-laptop"), {900, 720},
     [] { return std::make_unique<SensorsView>(passFixture(QStringLiteral("sensors-laptop"), laptop, 3)); }},
}};

} // namespace
} // namespace orvalis::gallery

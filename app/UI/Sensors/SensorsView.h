#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace orvalis {

class AdaptiveGridLayout;
class AppModel;
class Card;
class DeviceRow;
class FanRow;
class SensorCell;
class StatTile;
class ToneLabel;

// The machine's temperatures, fans and the batteries of connected devices, as the last sensor
// read found them, with the thermal state read afresh on every refresh. Keeps no state of its
// own.
class SensorsView final : public QWidget {
public:
    static constexpr qreal sensorColumnWidth = 200;

    explicit SensorsView(AppModel& model, QWidget* parent = nullptr);

    // Re-reads the model; its change signals call it.
    void refresh();

    // The parts, for tests and the gallery.
    StatTile* cpuTile() const { return cpuTile_; }
    StatTile* gpuTile() const { return gpuTile_; }
    StatTile* hottestTile() const { return hottestTile_; }
    StatTile* thermalTile() const { return thermalTile_; }
    const QList<FanRow*>& fanRows() const { return fanRows_; }
    ToneLabel* noFansLabel() const { return noFans_; }
    const QList<DeviceRow*>& deviceRows() const { return deviceRows_; }
    ToneLabel* noDevicesLabel() const { return noDevices_; }
    const QList<SensorCell*>& sensorCells() const { return sensorCells_; }
    ToneLabel* noSensorsLabel() const { return noSensors_; }

private:
    void refreshTiles();
    void refreshFans();
    void refreshDevices();
    void refreshSensors();

    AppModel& model_;
    StatTile* cpuTile_ = nullptr;
    StatTile* gpuTile_ = nullptr;
    StatTile* hottestTile_ = nullptr;
    StatTile* thermalTile_ = nullptr;
    QVBoxLayout* fansLayout_ = nullptr;
    ToneLabel* noFans_ = nullptr;
    QList<FanRow*> fanRows_;
    QVBoxLayout* devicesLayout_ = nullptr;
    ToneLabel* noDevices_ = nullptr;
    QList<DeviceRow*> deviceRows_;
    ToneLabel* noSensors_ = nullptr;
    AdaptiveGridLayout* sensorsGrid_ = nullptr;
    QList<SensorCell*> sensorCells_;
};

} // namespace orvalis

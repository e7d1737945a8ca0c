#pragma once

#include "app/Core/Values/Sensors.h"

#include <QWidget>

class QVariantAnimation;

namespace orvalis {

class MeterBar;
class ToneLabel;

// The fan symbol, turning while its fan turns and while it is on screen.
class FanGlyph final : public QWidget {
public:
    explicit FanGlyph(qreal size, QWidget* parent = nullptr);
    ~FanGlyph() override;

    void setTurning(bool turning);
    // Whether the fan turns and the symbol is on screen; the animation runs only then.
    bool isSpinning() const { return spinning_; }
    qreal angle() const { return angle_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSpinning();

    qreal size_;
    bool turning_ = false;
    bool spinning_ = false;
    qreal angle_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

// One fan: symbol, name, speed against the maximum, and the speed.
class FanRow final : public QWidget {
public:
    static constexpr int nameWidth = 110;
    static constexpr int speedWidth = 90;

    explicit FanRow(const FanReading& fan, QWidget* parent = nullptr);
    void setFan(const FanReading& fan);

    const FanReading& fan() const { return fan_; }
    FanGlyph* glyph() const { return glyph_; }
    MeterBar* meter() const { return meter_; }
    ToneLabel* speedLabel() const { return speed_; }

private:
    FanReading fan_;
    FanGlyph* glyph_ = nullptr;
    ToneLabel* name_ = nullptr;
    MeterBar* meter_ = nullptr;
    ToneLabel* speed_ = nullptr;
};

// One connected device's battery: name, meter and percentage.
class DeviceRow final : public QWidget {
public:
    explicit DeviceRow(const PeripheralBattery& battery, QWidget* parent = nullptr);
    void setBattery(const PeripheralBattery& battery);

    MeterBar* meter() const { return meter_; }

private:
    ToneLabel* name_ = nullptr;
    MeterBar* meter_ = nullptr;
    ToneLabel* percent_ = nullptr;
};

// One cell of the temperature grid: the sensor's readable name and its temperature.
class SensorCell final : public QWidget {
public:
    explicit SensorCell(const TemperatureReading& reading, QWidget* parent = nullptr);
    void setReading(const TemperatureReading& reading);

    ToneLabel* nameLabel() const { return name_; }
    ToneLabel* valueLabel() const { return value_; }

private:
    ToneLabel* name_ = nullptr;
    ToneLabel* value_ = nullptr;
};

} // namespace orvalis

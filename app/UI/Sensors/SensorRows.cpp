/*
 * Builds the per-reading widgets of the sensor page: a fan row, a device battery row and a
 * temperature cell, each one bare horizontal row whose setter rewrites its labels and meter, so a
 * row can be fed again on later passes. The fan symbol rotates through a looping animation;
 * showing, hiding and setTurning all lead to one method that runs it only while the fan turns and
 * the widget is visible.
 */
#include "app/UI/Sensors/SensorRows.h"

#include "app/UI/Kit/Animations.h"
#include "app/UI/Kit/MeterBar.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/Symbols.h"
#include "app/UI/Kit/ToneLabel.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Sensors/SensorsTexts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace orvalis {
namespace {

using Typography::TextStyle;
using Tone = ToneLabel::Tone;

// One full turn of the fan symbol takes a second.
constexpr int turnMilliseconds = 1000;
constexpr qreal meterHeight = 6;
constexpr int deviceMeterWidth = 120;
constexpr int percentWidth = 44;

QHBoxLayout* bareRow(QWidget* owner, int spacing)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

} // namespace

FanGlyph::FanGlyph(qreal size, QWidget* parent) : QWidget(parent), size_(size)
{
    // The glyph is fixed to its hint: a size of 16.5 gives a 17-pixel square, as sizeHint rounds
    // up.
    setFixedSize(sizeHint());
}

FanGlyph::~FanGlyph() = default;

QSize FanGlyph::sizeHint() const
{
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void FanGlyph::setTurning(bool turning)
{
    // setFan calls this on every pass; an unchanged value returns here and leaves a running
    // animation undisturbed.
    if (turning == turning_) return;
    turning_ = turning;
    updateSpinning();
}

void FanGlyph::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Visibility has just changed, so the animation is started or stopped to match.
    updateSpinning();
}

void FanGlyph::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateSpinning();
}

void FanGlyph::updateSpinning()
{
    // Nothing turns off screen: a hidden page costs no redraws.
    spinning_ = turning_ && isVisible();
    // Stopping also sets the angle back to 0 and repaints, so a standing fan is drawn upright
    // rather than where it stopped.
    if (!spinning_) {
        if (animation_) animation_->stop();
        angle_ = 0;
        update();
        return;
    }
    // With animations off a turning fan stays at angle 0, though isSpinning still reports true.
    if (!Animations::enabled()) return;
    // Made on first need and kept as the glyph's child, so later starts reuse it.
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setStartValue(0.0);
        animation_->setEndValue(360.0);
        animation_->setDuration(turnMilliseconds);
        animation_->setLoopCount(-1);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle_ = value.toDouble();
            update();
        });
    }
    // A running loop is left alone rather than restarted from 0, which would make the symbol jump.
    if (animation_->state() != QAbstractAnimation::Running) animation_->start();
}

void FanGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    // Translating to the centre before rotating and back after turns the symbol in place about its
    // middle.
    painter.translate(box.center());
    painter.rotate(angle_);
    painter.translate(-box.center());
    Symbols::paint(painter, box, u"fan", Style::primaryText(palette()));
}

FanRow::FanRow(const FanReading& fan, QWidget* parent) : QWidget(parent)
{
    const QFont body = Typography::font(TextStyle::body);
    auto* row = bareRow(this, 10);
    glyph_ = new FanGlyph(16);
    name_ = new ToneLabel(QString(), body);
    name_->setFixedWidth(nameWidth);
    meter_ = new MeterBar(0, Style::color(Style::NamedColor::cyan, palette()), meterHeight);
    speed_ = new ToneLabel(QString(), body);
    speed_->setFixedWidth(speedWidth);
    speed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(glyph_);
    row->addWidget(name_);
    row->addWidget(meter_, 1, Qt::AlignVCenter);
    row->addWidget(speed_);
    setFan(fan);
}

void FanRow::setFan(const FanReading& fan)
{
    fan_ = fan;
    glyph_->setTurning(fanTurns(fan.rpm));
    name_->setText(fan.name);
    meter_->setFraction(fanFraction(fan));
    speed_->setText(fanSpeedText(fan.rpm));
}

DeviceRow::DeviceRow(const PeripheralBattery& battery, QWidget* parent) : QWidget(parent)
{
    const QFont body = Typography::font(TextStyle::body);
    auto* row = bareRow(this, 10);
    name_ = new ToneLabel(QString(), body);
    meter_ = new MeterBar(0, Style::color(Style::NamedColor::green, palette()), meterHeight);
    meter_->setFixedWidth(deviceMeterWidth);
    percent_ = new ToneLabel(QString(), body);
    percent_->setFixedWidth(percentWidth);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(name_);
    row->addStretch(1);
    row->addWidget(meter_, 0, Qt::AlignVCenter);
    row->addWidget(percent_);
    setBattery(battery);
}

void DeviceRow::setBattery(const PeripheralBattery& battery)
{
    name_->setText(battery.name);
    // A percent of 45 fills the meter to 0.45, shows "45%" and is green; 19 turns it red.
    meter_->setFraction(battery.percent / 100.0);
    meter_->setColor(Style::color(deviceBatteryColor(battery.percent), palette()));
    percent_->setText(QString::number(battery.percent) + u'%');
}

SensorCell::SensorCell(const TemperatureReading& reading, QWidget* parent) : QWidget(parent)
{
    const QFont caption = Typography::font(TextStyle::caption);
    auto* row = bareRow(this, 6);
    name_ = new ToneLabel(QString(), caption, Tone::secondary);
    // An ignored horizontal size policy with a minimum of 1 lets the name shrink below its text in
    // a narrow column, while the value keeps its width.
    name_->setMinimumWidth(1);
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value_ = new ToneLabel(QString(), caption);
    row->addWidget(name_, 1);
    row->addWidget(value_);
    setReading(reading);
}

void SensorCell::setReading(const TemperatureReading& reading)
{
    const QString name = friendlyName(reading.name);
    // One line: a long name is cut short rather than wrapped.
    name_->setText(name);
    name_->setToolTip(name);
    value_->setText(temperatureText(reading.celsius));
}

} // namespace orvalis

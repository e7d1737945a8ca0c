/*
 * Builds the sensor page: four stat tiles above three cards for fans, device batteries and all
 * temperature sensors, each card holding an empty-state label next to its rows. refresh redraws
 * every part from the model on sensor and peripheral changes, while the tiles also follow each
 * report. Each list part rebuilds its row widgets when its rows no longer match the model and
 * otherwise feeds the existing rows in place, so the widgets and their layout survive ordinary
 * passes.
 */
#include "app/UI/Sensors/SensorsView.h"

#include "app/Core/Values/L10n.h"
#include "app/Model/AppModel.h"
#include "app/UI/Kit/AdaptiveGridLayout.h"
#include "app/UI/Kit/Card.h"
#include "app/UI/Kit/ScrollingPage.h"
#include "app/UI/Kit/StatTile.h"
#include "app/UI/Kit/Style.h"
#include "app/UI/Kit/ToneLabel.h"
#include "app/UI/Kit/Typography.h"
#include "app/UI/Sensors/SensorRows.h"
#include "app/UI/Sensors/SensorsTexts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvalis {
namespace {

using Tone = ToneLabel::Tone;

constexpr int pagePadding = 20;
constexpr int sectionSpacing = 16;
constexpr int tileSpacing = 10;
constexpr int rowSpacing = 10;
constexpr int sensorColumnSpacing = 16;
constexpr int sensorRowSpacing = 6;

// The temperature's text, tinted red or orange when hot and in the primary text colour otherwise,
// including when the reading is missing.
StatTileContent temperatureTile(const QString& label, std::optional<double> celsius, const QPalette& palette)
{
    const auto tint = temperatureTint(celsius);
    return StatTileContent{label, temperatureText(celsius), std::nullopt,
                           tint ? Style::color(*tint, palette) : Style::primaryText(palette)};
}

// The word-wrapped secondary text a card shows when it has no rows.
ToneLabel* emptyText(const QString& text)
{
    auto* label = new ToneLabel(text, Typography::font(Typography::TextStyle::body), Tone::secondary);
    label->setWordWrap(true);
    return label;
}

// Drops every widget of `rows` from the layout; they go once control returns to the loop.
template <class Row>
void clearRows(QLayout* layout, QList<Row*>& rows)
{
    // Each row leaves the layout and is hidden at once, since deleteLater frees it only later; the
    // list is then emptied for the caller to refill.
    for (Row* row : std::as_const(rows)) {
        layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows.clear();
}

} // namespace

SensorsView::SensorsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setWindowTitle(L10n::tr("Sensors"));
    QVBoxLayout* page = makeScrollingPage(this, pagePadding, sectionSpacing);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(tileSpacing);
    cpuTile_ = new StatTile;
    gpuTile_ = new StatTile;
    hottestTile_ = new StatTile;
    thermalTile_ = new StatTile;
    // A stretch of 1 each shares the width equally; a hidden GPU tile leaves its share to the
    // other three.
    for (StatTile* tile : {cpuTile_, gpuTile_, hottestTile_, thermalTile_}) tiles->addWidget(tile, 1);
    page->addLayout(tiles);

    auto* fans = new Card(L10n::tr("Fans"), Style::Size::cardPadding);
    auto* fansBox = new QWidget;
    fansLayout_ = new QVBoxLayout(fansBox);
    fansLayout_->setContentsMargins(0, 0, 0, 0);
    fansLayout_->setSpacing(rowSpacing);
    // Fans the kernel does not report are not missing fans.
    noFans_ = emptyText(L10n::tr("No fan speeds are reported."));
    // Rows are added after this label in the same layout, so it stays at the top and is only shown
    // or hidden.
    fansLayout_->addWidget(noFans_);
    fans->addContent(fansBox);
    page->addWidget(fans);

    auto* devices = new Card(L10n::tr("Devices"), Style::Size::cardPadding);
    auto* devicesBox = new QWidget;
    devicesLayout_ = new QVBoxLayout(devicesBox);
    devicesLayout_->setContentsMargins(0, 0, 0, 0);
    devicesLayout_->setSpacing(rowSpacing);
    noDevices_ = emptyText(L10n::tr("No Bluetooth devices report a battery level."));
    devicesLayout_->addWidget(noDevices_);
    devices->addContent(devicesBox);
    page->addWidget(devices);

    auto* sensors = new Card(L10n::tr("All temperature sensors"), Style::Size::cardPadding);
    auto* grid = new QWidget;
    sensorsGrid_ = new AdaptiveGridLayout(sensorColumnWidth, sensorColumnSpacing, sensorRowSpacing, grid);
    noSensors_ = emptyText(L10n::tr("No temperature sensors are reported."));
    // This label lies in the card above the grid, not in the grid, which holds only cells.
    sensors->addContent(noSensors_);
    sensors->addContent(grid);
    page->addWidget(sensors);
    page->addStretch(1);

    connect(&model_, &AppModel::sensorsChanged, this, &SensorsView::refresh);
    connect(&model_, &AppModel::peripheralsChanged, this, &SensorsView::refresh);
    // Every pass: the thermal state changes without a sensor read.
    connect(&model_, &AppModel::reportChanged, this, &SensorsView::refreshTiles);
    // Fills the page once before any change signal arrives.
    refresh();
}

void SensorsView::refresh()
{
    refreshTiles();
    refreshFans();
    refreshDevices();
    refreshSensors();
}

void SensorsView::refreshTiles()
{
    const std::optional<SensorsSnapshot>& sensors = model_.sensors();
    const QPalette& pal = palette();
    cpuTile_->setContent(temperatureTile(L10n::tr("CPU"), sensors ? sensors->cpuCelsius : std::nullopt, pal));
    // The GPU tile shows only while a GPU temperature is reported and is otherwise left with its
    // last content.
    const bool hasGpu = sensors && sensors->gpuCelsius;
    gpuTile_->setVisible(hasGpu);
    if (hasGpu) gpuTile_->setContent(temperatureTile(QStringLiteral("GPU"), sensors->gpuCelsius, pal));
    hottestTile_->setContent(temperatureTile(L10n::tr("Hottest sensor"), sensors ? sensors->socCelsius : std::nullopt, pal));
    thermalTile_->setContent(StatTileContent{L10n::tr("Thermal state"), thermalStateText(model_.thermalState()),
                                             std::nullopt, Style::primaryText(pal)});
}

void SensorsView::refreshFans()
{
    // A missing snapshot counts as no fans, like an empty list.
    const QList<FanReading> fans = model_.sensors() ? model_.sensors()->fans : QList<FanReading>{};
    noFans_->setVisible(fans.isEmpty());
    bool sameFans = fans.size() == fanRows_.size();
    // The rows are kept only when count and ids match position by position: the same fans in
    // another order rebuild every row.
    for (qsizetype i = 0; sameFans && i < fans.size(); ++i) sameFans = fanRows_[i]->fan().id == fans[i].id;
    if (!sameFans) {
        clearRows(fansLayout_, fanRows_);
        for (const FanReading& fan : fans) {
            auto* row = new FanRow(fan);
            fansLayout_->addWidget(row);
            fanRows_.append(row);
        }
        // New rows were built from their readings, so no setFan follows.
        return;
    }
    for (qsizetype i = 0; i < fans.size(); ++i) fanRows_[i]->setFan(fans[i]);
}

void SensorsView::refreshDevices()
{
    const QList<PeripheralBattery>& devices = model_.peripherals();
    noDevices_->setVisible(devices.isEmpty());
    // Devices are compared by count alone: one device replaced by another keeps the row and takes
    // the new name and level.
    if (devices.size() != deviceRows_.size()) {
        clearRows(devicesLayout_, deviceRows_);
        for (qsizetype i = 0; i < devices.size(); ++i) {
            auto* row = new DeviceRow(devices[i]);
            devicesLayout_->addWidget(row);
            deviceRows_.append(row);
        }
        return;
    }
    for (qsizetype i = 0; i < devices.size(); ++i) deviceRows_[i]->setBattery(devices[i]);
}

void SensorsView::refreshSensors()
{
    const QList<TemperatureReading> readings =
        model_.sensors() ? model_.sensors()->temperatures : QList<TemperatureReading>{};
    noSensors_->setVisible(readings.isEmpty());
    // Also by count alone, so a reading in a different place updates the cell at that place.
    if (readings.size() != sensorCells_.size()) {
        clearRows(sensorsGrid_, sensorCells_);
        for (const TemperatureReading& reading : readings) {
            auto* cell = new SensorCell(reading);
            sensorsGrid_->addWidget(cell);
            sensorCells_.append(cell);
        }
        return;
    }
    for (qsizetype i = 0; i < readings.size(); ++i) sensorCells_[i]->setReading(readings[i]);
}

} // namespace orvalis

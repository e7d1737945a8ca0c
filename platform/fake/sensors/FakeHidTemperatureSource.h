/*
 * Scripted HID temperature services. services() lists one service per entry with its product name,
 * and temperature(index) returns that entry's reading while counting the read in the matching slot
 * of reads.
 */
#pragma once

#include "platform/HidTemperatureSource.h"

#include <QList>

#include <vector>

namespace orvalis {

// HID services with scripted products and temperatures; `reads` counts reads per service.
class FakeHidTemperatureSource final : public HidTemperatureSource {
public:
    struct Entry {
        std::optional<QString> product;
        std::optional<double> celsius;
    };

    // reads is sized from the member through this->entries, because the parameter has already been
    // moved from.
    explicit FakeHidTemperatureSource(QList<Entry> entries)
        : entries(std::move(entries)), reads(size_t(this->entries.size()), 0)
    {
    }

    QList<Service> services() const override
    {
        QList<Service> list;
        for (const auto& entry : entries) list.append({entry.product});
        return list;
    }

    std::optional<double> temperature(std::size_t index) override
    {
        // For an index past the list, reads.at throws std::out_of_range before anything is
        // counted.
        ++reads.at(index);
        return entries.at(qsizetype(index)).celsius;
    }

    QList<Entry> entries;
    std::vector<int> reads;
};

} // namespace orvalis

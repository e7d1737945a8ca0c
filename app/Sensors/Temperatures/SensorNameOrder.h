#pragma once

#include <QCollator>
#include <QString>

namespace orvalis {

// Orders names as a file browser lists them: case-insensitive, runs of digits compared as
// numbers ("CPU Core 2" before "CPU Core 10"), in the user's language.
class SensorNameOrder {
public:
    SensorNameOrder();
    bool less(const QString& a, const QString& b) const { return collator_.compare(a, b) < 0; }

private:
    QCollator collator_;
};

} // namespace orvalis

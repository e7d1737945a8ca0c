#include "app/Sensors/Temperatures/SensorNameOrder.h"

#include <QLocale>

namespace orvalis {

namespace {

// The C locale collates by code point and ignores numeric mode, so it gets English rules.
QLocale collationLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

SensorNameOrder::SensorNameOrder() : collator_(collationLocale())
{
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
}

} // namespace orvalis

#pragma once

#include "platform/PropertyValue.h"

#include <QByteArrayView>

namespace orvalis::PropertyListDecoder {

// Decodes a property list in the XML or the binary form into a typed value. Data and date
// values come out missing (nothing here reads them); so does anything nested deeper than
// `maximumDepth`. Bytes that are no property list give a missing value.
inline constexpr int maximumDepth = 64;
PropertyValue decode(QByteArrayView bytes);

} // namespace orvalis::PropertyListDecoder

// Decodes arbitrary bytes as widget.json; a snapshot that decodes must encode and decode again
// to the same snapshot.
#include "Shared/Widget/WidgetSnapshot.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using orvalis::WidgetSnapshot;
    const auto decoded =
        WidgetSnapshot::decode(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!decoded) return 0;
    const auto encoded = WidgetSnapshot::encode(*decoded);
    if (!encoded) std::abort();
    auto again = WidgetSnapshot::decode(*encoded);
    if (!again) std::abort();
    // The date passes through an offset of 2001 and may move by a rounding step.
    const double before = decoded->date.secondsSince1970;
    if (std::abs(again->date.secondsSince1970 - before) > 1e-6 * std::max(1.0, std::abs(before))) std::abort();
    again->date = decoded->date;
    if (*again != *decoded) std::abort();
    return 0;
}

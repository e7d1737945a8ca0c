#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace orvalis {

// US dollars per million tokens.
struct AIPrice {
    double input = 0;
    double output = 0;
    double cacheWrite5m = 0; // cache writes that live five minutes
    double cacheWrite1h = 0; // cache writes that live an hour
    double cacheRead = 0;

    bool operator==(const AIPrice&) const = default;
};

// API list prices by model-name prefix. Prices are applied when stored rows are summarised,
// never when logs are read, so a changed table reprices the whole history.
namespace AIPricing {

// The day the prices were last checked, as the page's footnote names it.
inline constexpr const char* checkedDate = "2026-09-25";

// Lower-case model-name prefix → price.
const QHash<QString, AIPrice>& table();

// The row whose key is the longest prefix of the lower-cased name; none for an unknown model.
std::optional<AIPrice> price(QStringView model);

// Dollars for one stored row; `cacheWrite` holds every cache write, `cacheWrite1h` the
// one-hour part of them.
double cost(const AIPrice& price, int64_t input, int64_t output, int64_t cacheWrite, int64_t cacheWrite1h,
            int64_t cacheRead);

} // namespace AIPricing
} // namespace orvalis

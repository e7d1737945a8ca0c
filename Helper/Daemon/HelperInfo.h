#pragma once

#include <string_view>

namespace orvalis::HelperInfo {

// The helper's identity, shown by --version and named by its service units.
inline constexpr std::string_view identifier = "com.tolvanero.Orvalis.Helper";
inline constexpr std::string_view name = "Orvalis Helper";
inline constexpr std::string_view shortVersion = "1.2.0";
inline constexpr std::string_view version = "4";

} // namespace orvalis::HelperInfo

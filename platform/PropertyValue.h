#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "Helper/Shared/Base/Numeric.h"

namespace orvalis {

class PropertyValue;
using PropertyArray = QList<PropertyValue>;
using PropertyDictionary = QMap<QString, PropertyValue>;

// One value of a device or power-source property dictionary. Booleans, signed and unsigned
// integers, doubles, text, arrays and dictionaries stay distinct kinds: readers decide what
// "missing or not a number" means, so a boolean or a text never reads as a number, and a
// number is never mistaken for a boolean. A default-constructed value is missing.
class PropertyValue {
public:
    enum class Kind { missing, boolean, integer, unsignedInteger, real, string, array, dictionary };

    PropertyValue() = default;
    PropertyValue(bool value) : value_(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    PropertyValue(T value)
    {
        if constexpr (std::is_signed_v<T>)
            value_ = int64_t(value);
        else
            value_ = uint64_t(value);
    }
    PropertyValue(double value) : value_(value) {}
    PropertyValue(QString value) : value_(std::move(value)) {}
    PropertyValue(const char* utf8) : value_(QString::fromUtf8(utf8)) {}
    PropertyValue(PropertyArray value) : value_(std::make_shared<const PropertyArray>(std::move(value))) {}
    PropertyValue(PropertyDictionary value)
        : value_(std::make_shared<const PropertyDictionary>(std::move(value)))
    {
    }

    Kind kind() const { return Kind(value_.index()); }
    bool isMissing() const { return kind() == Kind::missing; }

    // A boolean only; numbers and texts are not booleans.
    std::optional<bool> boolValue() const
    {
        if (const bool* b = std::get_if<bool>(&value_)) return *b;
        return std::nullopt;
    }

    // Any number. Booleans and texts are not numbers.
    std::optional<double> doubleValue() const
    {
        if (const auto* i = std::get_if<int64_t>(&value_)) return double(*i);
        if (const auto* u = std::get_if<uint64_t>(&value_)) return double(*u);
        if (const auto* d = std::get_if<double>(&value_)) return *d;
        return std::nullopt;
    }

    // A number that is exactly a whole number in range; 3.5, −1 or NaN do not convert.
    std::optional<int64_t> int64Value() const { return exactInteger<int64_t>(); }
    std::optional<uint64_t> uint64Value() const { return exactInteger<uint64_t>(); }

    std::optional<QString> stringValue() const
    {
        if (const auto* s = std::get_if<QString>(&value_)) return *s;
        return std::nullopt;
    }

    // Null when the value is of another kind.
    const PropertyArray* arrayValue() const
    {
        const auto* a = std::get_if<std::shared_ptr<const PropertyArray>>(&value_);
        return a ? a->get() : nullptr;
    }
    const PropertyDictionary* dictionaryValue() const
    {
        const auto* d = std::get_if<std::shared_ptr<const PropertyDictionary>>(&value_);
        return d ? d->get() : nullptr;
    }

    // The value under `key`; missing when this is no dictionary or has no such key. Lookups
    // chain, so a missing level anywhere on the way gives a missing value.
    const PropertyValue& operator[](const QString& key) const
    {
        static const PropertyValue missingValue;
        const PropertyDictionary* dictionary = dictionaryValue();
        if (!dictionary) return missingValue;
        const auto it = dictionary->constFind(key);
        return it == dictionary->constEnd() ? missingValue : *it;
    }
    const PropertyValue& operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }

    friend bool operator==(const PropertyValue& a, const PropertyValue& b)
    {
        if (a.kind() != b.kind()) return false;
        if (const PropertyArray* array = a.arrayValue()) return *array == *b.arrayValue();
        if (const PropertyDictionary* dictionary = a.dictionaryValue())
            return *dictionary == *b.dictionaryValue();
        return a.value_ == b.value_;
    }

private:
    template <std::integral T>
    std::optional<T> exactInteger() const
    {
        if (const auto* i = std::get_if<int64_t>(&value_)) {
            if (std::in_range<T>(*i)) return T(*i);
            return std::nullopt;
        }
        if (const auto* u = std::get_if<uint64_t>(&value_)) {
            if (std::in_range<T>(*u)) return T(*u);
            return std::nullopt;
        }
        if (const auto* d = std::get_if<double>(&value_)) {
            const std::optional<T> whole = checkedInteger<T>(*d);
            if (whole && double(*whole) == *d) return whole;
        }
        return std::nullopt;
    }

    // Alternatives in the order of Kind.
    std::variant<std::monostate, bool, int64_t, uint64_t, double, QString,
                 std::shared_ptr<const PropertyArray>, std::shared_ptr<const PropertyDictionary>>
        value_;
};

} // namespace orvalis

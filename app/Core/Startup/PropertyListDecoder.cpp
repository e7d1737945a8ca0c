/*
 * Parses property-list bytes with libplist and turns the node tree, recursively, into
 * PropertyValue, PropertyArray and PropertyDictionary values. decode owns the parsed tree through
 * a unique_ptr that frees it when decode returns. Every string, key and dictionary iterator
 * libplist hands out is freed by the malloc deleter as soon as it has been copied. Node types
 * without a case here give an empty value.
 */
#include "app/Core/Startup/PropertyListDecoder.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace orvalis::PropertyListDecoder {

namespace {

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPointer = std::unique_ptr<void, PlistDeleter>;

// libplist hands out text and iterators allocated with malloc.
struct MallocDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
using MallocPointer = std::unique_ptr<char, MallocDeleter>;

PropertyValue convert(plist_t node, int depth)
{
    // A null node, as left by bytes that did not parse, gives an empty value; the depth check also
    // bounds the recursion on deeply nested input.
    if (!node || depth > maximumDepth) return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyValue(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyValue(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyValue(value);
    }
    case PLIST_STRING: {
        char* raw = nullptr;
        plist_get_string_val(node, &raw);
        const MallocPointer text(raw);
        // A null string pointer is read as an empty string.
        return PropertyValue(QString::fromUtf8(text ? text.get() : ""));
    }
    case PLIST_ARRAY: {
        PropertyArray array;
        const uint32_t count = plist_array_get_size(node);
        array.reserve(qsizetype(count));
        for (uint32_t index = 0; index < count; ++index)
            array.append(convert(plist_array_get_item(node, index), depth + 1));
        return PropertyValue(std::move(array));
    }
    case PLIST_DICT: {
        PropertyDictionary dictionary;
        plist_dict_iter rawIterator = nullptr;
        plist_dict_new_iter(node, &rawIterator);
        const MallocPointer iterator(static_cast<char*>(rawIterator));
        for (;;) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, rawIterator, &rawKey, &value);
            const MallocPointer key(rawKey);
            // A null key or value marks the end of the dictionary's items.
            if (!key || !value) break;
            dictionary.insert(QString::fromUtf8(key.get()), convert(value, depth + 1));
        }
        return PropertyValue(std::move(dictionary));
    }
    default:
        return {};
    }
}

} // namespace

PropertyValue decode(QByteArrayView bytes)
{
    // Larger inputs cannot be passed through plist_from_memory's 32-bit length.
    if (bytes.isEmpty() || bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max())) return {};
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    const PlistPointer owner(root);
    return convert(root, 0);
}

} // namespace orvalis::PropertyListDecoder

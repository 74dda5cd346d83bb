// Named fields of fixed binary records: each field's name, offset and width. Fields are read and
// written little-endian byte by byte, never through a packed struct laid over the file's bytes,
// so an offset is spelt once and the host's layout plays no part. A record's table of fields is
// checked at compile time against the record's size and for fields sharing a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace recordfields {

// The place of a field as the layout checks see it.
struct Span {
    const char* name;
    uint32_t offset;
    uint32_t width;
};

// A little-endian number of type T at a fixed offset of its record.
template <typename T> struct Field {
    static_assert(std::is_integral_v<T>, "record fields are integers");
    const char* name;
    uint32_t offset;
    static constexpr uint32_t kWidth = sizeof(T);

    T Read(const uint8_t* record) const {
        std::make_unsigned_t<T> value = 0;
        for (uint32_t i = 0; i < kWidth; ++i)
            value = std::make_unsigned_t<T>(value | (std::make_unsigned_t<T>(record[offset + i]) << (8 * i)));
        return static_cast<T>(value);
    }
    void Write(uint8_t* record, T value) const {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (uint32_t i = 0; i < kWidth; ++i)
            record[offset + i] = uint8_t(bits >> (8 * i));
    }
    constexpr uint32_t End() const { return offset + kWidth; }
    constexpr Span Info() const { return {name, offset, kWidth}; }
};

// Bytes carried as they are.
struct BytesField {
    const char* name;
    uint32_t offset;
    uint32_t width;
    constexpr uint32_t End() const { return offset + width; }
    constexpr Span Info() const { return {name, offset, width}; }
};

// Every field lies inside the record and no two share a byte (of any table whose entries have an
// offset and a width).
template <typename Entry, size_t N> constexpr bool FitsAndDoesNotOverlap(const Entry (&fields)[N], size_t size) {
    for (size_t i = 0; i < N; ++i) {
        if (fields[i].width == 0 || fields[i].offset + fields[i].width > size)
            return false;
        for (size_t j = i + 1; j < N; ++j)
            if (fields[i].offset < fields[j].offset + fields[j].width &&
                fields[j].offset < fields[i].offset + fields[i].width)
                return false;
    }
    return true;
}

} // namespace recordfields

#define RECORD_FIELDS_CHECK(ns)                                                                             \
    static_assert(recordfields::FitsAndDoesNotOverlap(ns::kFields, ns::kSize), #ns " fields overlap or overrun")


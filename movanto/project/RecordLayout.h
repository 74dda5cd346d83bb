// Named fields of the fixed records of project-family files. Each record has one table of its
// fields (name, offset, type, count, the default a reader sets before loading the stored bytes);
// its writer, its reader and the log texts all address the fields by these names, so that an
// offset is spelt once. The fields are constexpr: addressing one costs what a number does.
#pragma once

#include "imaging/RecordFields.h"

#include <cstddef>
#include <cstdint>

enum class FieldType : uint8_t { U8, I16, I32, U32, I64, Float, Double, Text, Bytes };

// A field as the layout checks and the default filling see it.
struct FieldInfo {
    const char* name;
    uint32_t offset;
    uint32_t width; // all elements together
    FieldType type;
    uint32_t count;
    double dflt; // exact for every default of these records (int32, uint32, int64 -1, float)
};

namespace recordlayout {
template <typename T> constexpr FieldType TypeOf();
template <> constexpr FieldType TypeOf<uint8_t>() {
    return FieldType::U8;
}
template <> constexpr FieldType TypeOf<int16_t>() {
    return FieldType::I16;
}
template <> constexpr FieldType TypeOf<int32_t>() {
    return FieldType::I32;
}
template <> constexpr FieldType TypeOf<uint32_t>() {
    return FieldType::U32;
}
template <> constexpr FieldType TypeOf<int64_t>() {
    return FieldType::I64;
}
template <> constexpr FieldType TypeOf<float>() {
    return FieldType::Float;
}
template <> constexpr FieldType TypeOf<double>() {
    return FieldType::Double;
}
} // namespace recordlayout

// A number, or count numbers of one type in a row.
template <typename T> struct Field {
    const char* name;
    uint32_t offset;
    T dflt = T();
    uint32_t count = 1;
    static constexpr uint32_t kWidth = sizeof(T);
    constexpr uint32_t At(uint32_t i) const { return offset + kWidth * i; }
    constexpr FieldInfo Info() const {
        return {name, offset, kWidth * count, recordlayout::TypeOf<T>(), count, static_cast<double>(dflt)};
    }
};

// A zero-terminated text in a zero-padded field of width bytes.
struct TextField {
    const char* name;
    uint32_t offset;
    uint32_t width;
    constexpr FieldInfo Info() const { return {name, offset, width, FieldType::Text, 1, 0.0}; }
};

// Bytes the record carries as they are (a block of another owner).
struct BytesField {
    const char* name;
    uint32_t offset;
    uint32_t width;
    constexpr FieldInfo Info() const { return {name, offset, width, FieldType::Bytes, 1, 0.0}; }
};

namespace recordlayout {

// Every field lies inside the record and no two share a byte.
template <size_t N> constexpr bool FitsAndDoesNotOverlap(const FieldInfo (&fields)[N], size_t size) {
    return recordfields::FitsAndDoesNotOverlap(fields, size);
}

} // namespace recordlayout

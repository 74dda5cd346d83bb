// A fixed-size record of a project-family file, built and read field by field in little-endian
// order at the offsets of its layout (never a memory dump of a struct). A new record is all zero;
// Load takes min(available, size) bytes and leaves the rest as it was (the short-record rule).
#pragma once

#include "project/RecordLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

class CFileRecord {
public:
    explicit CFileRecord(size_t size) : m_Bytes(size, 0) {}

    size_t Size() const { return m_Bytes.size(); }
    uint8_t* Data() { return m_Bytes.data(); }
    const uint8_t* Data() const { return m_Bytes.data(); }

    // Copies min(count, Size()) bytes over the start of the record.
    void Load(const void* data, size_t count) {
        if (data && count)
            std::memcpy(m_Bytes.data(), data, count < m_Bytes.size() ? count : m_Bytes.size());
    }

    void PutU8(size_t at, uint8_t v) { Put(at, v, 1); }
    void PutI16(size_t at, int16_t v) { Put(at, static_cast<uint16_t>(v), 2); }
    void PutU32(size_t at, uint32_t v) { Put(at, v, 4); }
    void PutI32(size_t at, int32_t v) { Put(at, static_cast<uint32_t>(v), 4); }
    void PutI64(size_t at, int64_t v) { Put(at, static_cast<uint64_t>(v), 8); }
    void PutFloat(size_t at, float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put(at, bits, 4);
    }
    void PutDouble(size_t at, double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Put(at, bits, 8);
    }
    // Zero-terminated, zero-padded text in a field of width bytes; cut to width - 1.
    void PutText(size_t at, size_t width, const char* text) {
        if (!width || at + width > m_Bytes.size())
            return;
        std::memset(&m_Bytes[at], 0, width);
        if (!text)
            return;
        size_t n = strnlen(text, width - 1);
        std::memcpy(&m_Bytes[at], text, n);
    }
    void PutBytes(size_t at, const void* data, size_t count) {
        if (at + count <= m_Bytes.size() && count)
            std::memcpy(&m_Bytes[at], data, count);
    }

    uint8_t GetU8(size_t at) const { return static_cast<uint8_t>(Get(at, 1)); }
    int16_t GetI16(size_t at) const { return static_cast<int16_t>(Get(at, 2)); }
    uint32_t GetU32(size_t at) const { return static_cast<uint32_t>(Get(at, 4)); }
    int32_t GetI32(size_t at) const { return static_cast<int32_t>(Get(at, 4)); }
    int64_t GetI64(size_t at) const { return static_cast<int64_t>(Get(at, 8)); }
    float GetFloat(size_t at) const {
        uint32_t bits = static_cast<uint32_t>(Get(at, 4));
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double GetDouble(size_t at) const {
        uint64_t bits = Get(at, 8);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    // The text of a fixed field into out (outSize bytes), always terminated even when the field
    // holds none.
    void GetText(size_t at, size_t width, char* out, size_t outSize) const {
        if (!out || !outSize)
            return;
        out[0] = 0;
        if (at + width > m_Bytes.size())
            return;
        size_t n = strnlen(reinterpret_cast<const char*>(&m_Bytes[at]), width);
        if (n >= outSize)
            n = outSize - 1;
        std::memcpy(out, &m_Bytes[at], n);
        out[n] = 0;
    }
    void GetBytes(size_t at, void* out, size_t count) const {
        if (at + count <= m_Bytes.size() && count)
            std::memcpy(out, &m_Bytes[at], count);
    }

    // The fields of a record layout (RecordLayout.h): the value type is the field's own.
    template <typename T> void Put(const Field<T>& f, std::type_identity_t<T> v) { PutAs<T>(f.offset, v); }
    template <typename T> void Put(const Field<T>& f, uint32_t i, std::type_identity_t<T> v) {
        if (i < f.count)
            PutAs<T>(f.At(i), v);
    }
    template <typename T> T Get(const Field<T>& f, uint32_t i = 0) const {
        return i < f.count ? GetAs<T>(f.At(i)) : T();
    }
    void Put(const TextField& f, const char* text) { PutText(f.offset, f.width, text); }
    void Get(const TextField& f, char* out, size_t outSize) const {
        GetText(f.offset, f.width, out, outSize);
    }
    // The field's last byte zeroed, so that its text ends inside it whatever the file held.
    void Terminate(const TextField& f) { PutU8(f.offset + f.width - 1, 0); }
    void Put(const BytesField& f, const void* data) { PutBytes(f.offset, data, f.width); }
    void Get(const BytesField& f, void* out) const { GetBytes(f.offset, out, f.width); }
    // Each field of the table at its default (zero is left to the cleared record).
    template <size_t N> void PutDefaults(const FieldInfo (&fields)[N]) {
        for (const FieldInfo& f : fields)
            if (f.dflt != 0.0)
                for (uint32_t i = 0; i < f.count; ++i)
                    PutDefault(f, f.offset + (f.width / f.count) * i);
    }

private:
    template <typename T> void PutAs(size_t at, T v) {
        if constexpr (std::is_floating_point_v<T>) {
            std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t> bits;
            std::memcpy(&bits, &v, sizeof bits);
            Put(at, bits, sizeof(T));
        } else {
            Put(at, static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(v)), sizeof(T));
        }
    }
    template <typename T> T GetAs(size_t at) const {
        if constexpr (std::is_floating_point_v<T>) {
            const auto bits =
                static_cast<std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>(Get(at, sizeof(T)));
            T v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        } else {
            return static_cast<T>(static_cast<std::make_unsigned_t<T>>(Get(at, sizeof(T))));
        }
    }
    void PutDefault(const FieldInfo& f, size_t at) {
        switch (f.type) {
        case FieldType::U8:
            PutAs<uint8_t>(at, static_cast<uint8_t>(f.dflt));
            break;
        case FieldType::I16:
            PutAs<int16_t>(at, static_cast<int16_t>(f.dflt));
            break;
        case FieldType::I32:
            PutAs<int32_t>(at, static_cast<int32_t>(f.dflt));
            break;
        case FieldType::U32:
            PutAs<uint32_t>(at, static_cast<uint32_t>(f.dflt));
            break;
        case FieldType::I64:
            PutAs<int64_t>(at, static_cast<int64_t>(f.dflt));
            break;
        case FieldType::Float:
            PutAs<float>(at, static_cast<float>(f.dflt));
            break;
        case FieldType::Double:
            PutAs<double>(at, f.dflt);
            break;
        case FieldType::Text:
        case FieldType::Bytes:
            break;
        }
    }
    void Put(size_t at, uint64_t v, size_t width) {
        if (at + width > m_Bytes.size())
            return;
        for (size_t i = 0; i < width; ++i)
            m_Bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint64_t Get(size_t at, size_t width) const {
        if (at + width > m_Bytes.size())
            return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(m_Bytes[at + i]) << (8 * i);
        return v;
    }

    std::vector<uint8_t> m_Bytes;
};

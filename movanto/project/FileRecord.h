// A fixed-size record of a project-family file, built and read field by field in little-endian
// order at the offsets of its layout (never a memory dump of a struct). A new record is all zero;
// Load takes min(available, size) bytes and leaves the rest as it was (the short-record rule).
#pragma once

#include "project/RecordLayout.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

class CFileRecord {
public:
    // The records of one object (the largest: the effect values) live inside the record itself:
    // a file of many objects reads and writes thousands of them.
    static constexpr size_t kInlineSize = 480;

    explicit CFileRecord(size_t size) : m_Size(size) {
        if (size > kInlineSize)
            m_Heap.reset(new uint8_t[size]);
        m_Data = m_Heap ? m_Heap.get() : m_Inline;
        std::memset(m_Data, 0, size);
    }
    CFileRecord(const CFileRecord& other) : CFileRecord(other.m_Size) {
        std::memcpy(Data(), other.Data(), m_Size);
    }
    CFileRecord(CFileRecord&& other) noexcept : m_Size(other.m_Size), m_Heap(std::move(other.m_Heap)) {
        m_Data = m_Heap ? m_Heap.get() : m_Inline;
        if (!m_Heap)
            std::memcpy(m_Inline, other.m_Inline, m_Size);
        other.m_Size = 0;
        other.m_Data = other.m_Inline;
    }
    CFileRecord& operator=(const CFileRecord& other) {
        if (this != &other) {
            CFileRecord copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    CFileRecord& operator=(CFileRecord&& other) noexcept {
        if (this != &other) {
            m_Size = other.m_Size;
            m_Heap = std::move(other.m_Heap);
            m_Data = m_Heap ? m_Heap.get() : m_Inline;
            if (!m_Heap)
                std::memcpy(m_Inline, other.m_Inline, m_Size);
            other.m_Size = 0;
            other.m_Data = other.m_Inline;
        }
        return *this;
    }

    size_t Size() const { return m_Size; }
    uint8_t* Data() { return m_Data; }
    const uint8_t* Data() const { return m_Data; }

    // Copies min(count, Size()) bytes over the start of the record.
    void Load(const void* data, size_t count) {
        if (data && count)
            std::memcpy(Data(), data, count < m_Size ? count : m_Size);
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
        if (!width || at + width > m_Size)
            return;
        uint8_t* field = Data() + at;
        if (!text) {
            std::memset(field, 0, width);
            return;
        }
        const size_t n = strnlen(text, width - 1);
        std::memcpy(field, text, n);
        std::memset(field + n, 0, width - n);
    }
    void PutBytes(size_t at, const void* data, size_t count) {
        if (at + count <= m_Size && count)
            std::memcpy(Data() + at, data, count);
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
        if (at + width > m_Size)
            return;
        const uint8_t* field = Data() + at;
        size_t n = strnlen(reinterpret_cast<const char*>(field), width);
        if (n >= outSize)
            n = outSize - 1;
        std::memcpy(out, field, n);
        out[n] = 0;
    }
    void GetBytes(size_t at, void* out, size_t count) const {
        if (at + count <= m_Size && count)
            std::memcpy(out, Data() + at, count);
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
    // The low width bytes of v, least significant first (on a little-endian machine: as they lie).
    void Put(size_t at, uint64_t v, size_t width) {
        if (at + width > m_Size || width > 8)
            return;
        uint8_t* p = Data() + at;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &v, width);
        } else {
            for (size_t i = 0; i < width; ++i)
                p[i] = static_cast<uint8_t>(v >> (8 * i));
        }
    }
    uint64_t Get(size_t at, size_t width) const {
        if (at + width > m_Size || width > 8)
            return 0;
        const uint8_t* p = Data() + at;
        uint64_t v = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, p, width);
        } else {
            for (size_t i = 0; i < width; ++i)
                v |= static_cast<uint64_t>(p[i]) << (8 * i);
        }
        return v;
    }

    size_t m_Size;
    std::unique_ptr<uint8_t[]> m_Heap; // records larger than kInlineSize
    uint8_t* m_Data;                   // m_Heap or m_Inline
    uint8_t m_Inline[kInlineSize];
};

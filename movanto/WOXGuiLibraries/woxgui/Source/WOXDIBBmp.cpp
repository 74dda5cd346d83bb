// BMP files: information headers and OS/2 core headers, 1 to 32 bits, bit fields, top-down rows.
// Every count and size the file announces is checked against the file before anything is taken.
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include "core/ImageImport.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr size_t kHeaderBytes = 40 + 256 * sizeof(RGBQUAD);

uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class File {
public:
    explicit File(const char* path) : m_file(std::fopen(path, "rb")) {}
    ~File() {
        if (m_file)
            std::fclose(m_file);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool ok() const { return m_file != nullptr; }
    bool read(void* to, size_t size) { return size == 0 || std::fread(to, 1, size, m_file) == size; }
    bool seek(int64_t offset) { return fseeko(m_file, off_t(offset), SEEK_SET) == 0; }
    int64_t length() const {
        struct stat st {};
        return fstat(fileno(m_file), &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : -1;
    }

private:
    FILE* m_file;
};

bool KnownBitCount(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

bool LoadDIBFromBMPFile(WOXDIBData* record, const char* path) {
    if (!record)
        return false;
    *record = WOXDIBData();
    record->flags = WOXDIB_FLAG_OWNED;
    if (!path || !*path)
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    File file(path);
    if (!file.ok())
        return FailDIBLoad(record, ERROR_FILE_NOT_FOUND);
    const int64_t fileLength = file.length();
    if (fileLength < 0)
        return FailDIBLoad(record, ERROR_INVALID_DATA);

    uint8_t fileHeader[14];
    if (!file.read(fileHeader, sizeof(fileHeader)) || Le16(fileHeader) != 19778)
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    const uint32_t fileSize = Le32(fileHeader + 2);
    const uint32_t pixelOffset = Le32(fileHeader + 10);

    // The header's size field first: a core-header file can be shorter than an information header.
    uint8_t raw[40] = {};
    if (!file.read(raw, 4))
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    const uint32_t headerSize = Le32(raw);
    BITMAPINFOHEADER h{};
    const bool core = headerSize == 12;
    if (headerSize == 40) {
        if (!file.read(raw + 4, 36))
            return FailDIBLoad(record, ERROR_INVALID_DATA);
        ReadBmpInfoHeader(raw, &h);
    } else if (core) {
        if (!file.read(raw + 4, 8))
            return FailDIBLoad(record, ERROR_INVALID_DATA);
        h.biSize = 40;
        h.biWidth = Le16(raw + 4);
        h.biHeight = Le16(raw + 6);
        h.biPlanes = Le16(raw + 8);
        h.biBitCount = Le16(raw + 10);
    } else {
        return FailDIBLoad(record, ERROR_NOT_SUPPORTED);
    }

    // Absurd sizes, depths and compressions are refused before any allocation.
    const int bits = h.biBitCount;
    const int64_t absHeight = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || absHeight == 0 || h.biWidth > WOXDIB_MAX_DIMENSION ||
        absHeight > WOXDIB_MAX_DIMENSION || !KnownBitCount(bits) || (core && bits == 16) ||
        (core && bits == 32))
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    const bool bitFields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(bitFields && (bits == 16 || bits == 32)))
        return FailDIBLoad(record, ERROR_NOT_SUPPORTED);
    if (bitFields)
        h.biClrUsed = 0; // the three masks take the colour table's place
    const int colours = GetDIBPaletteSize(&h);
    const int maxColours = bits <= 8 ? 1 << bits : 256;
    if (colours > maxColours)
        return FailDIBLoad(record, ERROR_INVALID_DATA);

    record->header = static_cast<BITMAPINFO*>(AllocDIBMemory(kHeaderBytes));
    if (!record->header)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    record->header->bmiHeader = h;
    RGBQUAD* table = record->header->bmiColors;
    if (core) {
        uint8_t triples[256 * 3];
        if (!file.read(triples, size_t(colours) * 3))
            return FailDIBLoad(record, ERROR_INVALID_DATA);
        for (int i = 0; i < colours; ++i)
            table[i] = RGBQUAD{triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
    } else {
        const int entries = bitFields ? 3 : colours;
        uint8_t quads[256 * 4];
        if (!file.read(quads, size_t(entries) * 4))
            return FailDIBLoad(record, ERROR_INVALID_DATA);
        std::memcpy(table, quads, size_t(entries) * 4);
    }
    record->header->bmiHeader.biClrUsed = DWORD(colours);

    // The pixel block runs from the pixel offset to the announced file size; it must lie inside
    // the file and hold every row.
    const int64_t stride = GetDIBStrideFromHeader(&h);
    const int64_t needed = stride * absHeight;
    const int64_t pixelBytes = int64_t(fileSize) - int64_t(pixelOffset);
    if (pixelBytes <= 0 || int64_t(pixelOffset) > fileLength ||
        int64_t(pixelOffset) + pixelBytes > fileLength || pixelBytes < needed ||
        pixelBytes > WOXDIB_MAX_IMAGE_BYTES)
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    record->bits = static_cast<uint8_t*>(AllocDIBMemory(size_t(pixelBytes)));
    if (!record->bits)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    if (!file.seek(pixelOffset) || !file.read(record->bits, size_t(pixelBytes)))
        return FailDIBLoad(record, ERROR_READ_FAULT);
    return true;
}

bool woxlibs::graphics::CWOX_DIBLoaderFromBMP::Load(WOXDIBData* record) {
    return LoadDIBFromBMPFile(record, m_path.c_str());
}

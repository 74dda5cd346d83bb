// BMP files: information headers of every version and OS/2 core headers, 1 to 32 bits, bit
// fields, top-down rows, through the imaging library's decoder; the picture keeps its depth.
// Every count and size the file announces is checked against the file before anything is taken.
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include "imaging/BmpDecoder.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 40 + 256 * sizeof(RGBQUAD);

// The whole file, up to the largest picture a bitmap may hold and its headers.
bool ReadFile(const char* path, std::vector<uint8_t>* bytes, DWORD* error) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        *error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    struct stat st {};
    const bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    const bool fits = regular && uint64_t(st.st_size) <= uint64_t(WOXDIB_MAX_IMAGE_BYTES) + 0x10000;
    bool ok = fits;
    if (ok) {
        bytes->resize(size_t(st.st_size));
        ok = bytes->empty() || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    *error = !fits ? ERROR_INVALID_DATA : ERROR_READ_FAULT;
    return ok;
}

} // namespace

bool LoadDIBFromBMPFile(WOXDIBData* record, const char* path) {
    if (!record)
        return false;
    *record = WOXDIBData();
    record->flags = WOXDIB_FLAG_OWNED;
    if (!path || !*path)
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> bytes;
    DWORD readError = 0;
    if (!ReadFile(path, &bytes, &readError))
        return FailDIBLoad(record, readError);

    BmpHeader h;
    BmpError error = BmpError::None;
    if (!ReadBmpHeader(bytes.data(), bytes.size(), &h, &error))
        return FailDIBLoad(record, error == BmpError::UnknownHeader || error == BmpError::BadCompression
                                       ? ERROR_NOT_SUPPORTED
                                       : ERROR_INVALID_DATA);
    // Absurd sizes are refused before any allocation; run-length pictures are not taken.
    if (h.width > WOXDIB_MAX_DIMENSION || h.height > WOXDIB_MAX_DIMENSION)
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    if (h.RunLength())
        return FailDIBLoad(record, ERROR_NOT_SUPPORTED);
    // The pixel block runs from the pixel offset to the announced file size; it must lie inside
    // the file and hold every row.
    const int64_t needed = h.Stride() * h.height;
    const int64_t pixelBytes = int64_t(h.fileSize) - int64_t(h.pixelOffset);
    if (pixelBytes <= 0 || int64_t(h.fileSize) > int64_t(bytes.size()) || pixelBytes < needed ||
        pixelBytes > WOXDIB_MAX_IMAGE_BYTES)
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    std::vector<uint8_t> table, rows;
    if (!ReadBmpColourTable(bytes.data(), bytes.size(), h, &table) ||
        !ReadBmpStoredRows(bytes.data(), bytes.size(), h, &rows))
        return FailDIBLoad(record, ERROR_INVALID_DATA);

    record->header = static_cast<BITMAPINFO*>(AllocDIBMemory(kHeaderBytes));
    if (!record->header)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    BITMAPINFOHEADER& out = record->header->bmiHeader;
    out = BITMAPINFOHEADER{};
    out.biSize = 40;
    out.biWidth = h.width;
    out.biHeight = h.height; // the stored rows are bottom-up
    out.biPlanes = h.planes;
    out.biBitCount = h.bitCount;
    out.biCompression = h.bitFields ? BI_BITFIELDS : BI_RGB;
    out.biSizeImage = DWORD(needed);
    out.biXPelsPerMeter = h.xPelsPerMeter;
    out.biYPelsPerMeter = h.yPelsPerMeter;
    out.biClrImportant = h.colourImportant;
    RGBQUAD* colours = record->header->bmiColors;
    if (h.bitFields) {
        // The three masks take the colour table's place.
        std::memcpy(colours, h.masks, 12);
        out.biClrUsed = 0;
    } else {
        if (!table.empty())
            std::memcpy(colours, table.data(), table.size());
        out.biClrUsed = DWORD(table.size() / 4);
    }
    record->bits = static_cast<uint8_t*>(AllocDIBMemory(rows.size()));
    if (!record->bits)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    if (!rows.empty())
        std::memcpy(record->bits, rows.data(), rows.size());
    return true;
}

bool woxlibs::graphics::CWOX_DIBLoaderFromBMP::Load(WOXDIBData* record) {
    return LoadDIBFromBMPFile(record, m_path.c_str());
}

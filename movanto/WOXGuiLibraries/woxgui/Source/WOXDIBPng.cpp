// Pictures decoded by the platform (PNG of any colour type): 32-bit premultiplied BGRA with alpha,
// 32-bit RGB or 24-bit rows, stored bottom-up.
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include <win32/png.h>

#include <cstdio>
#include <cstring>

namespace {

// Reads the picture size from a PNG file's header chunk, so that absurd sizes are refused before
// the decoder allocates. False when the file is not a PNG.
bool PngSize(const char* path, uint32_t* width, uint32_t* height) {
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    uint8_t head[24];
    // These 24 bytes hold the 8-byte signature, the chunk's length and type, then width and height
    // at offsets 16 and 20. A shorter file counts as no PNG.
    const bool read = std::fread(head, 1, sizeof(head), file) == sizeof(head);
    std::fclose(file);
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!read || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    // PNG stores numbers with the high byte first: 00 00 01 00 is 256.
    auto be32 = [](const uint8_t* p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    *width = be32(head + 16);
    *height = be32(head + 20);
    return true;
}

} // namespace

bool LoadDIBFromPictureFile(WOXDIBData* record, const char* path, int mode) {
    if (!record)
        return false;
    *record = WOXDIBData();
    // Ownership is marked before anything is allocated, so that a later failure can free a header
    // already attached. The record was overwritten just above without freeing, so callers must not
    // pass one that still holds memory.
    record->flags = WOXDIB_FLAG_OWNED;
    if (!path || !*path)
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    uint32_t announcedWidth = 0, announcedHeight = 0;
    if (!PngSize(path, &announcedWidth, &announcedHeight))
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    // The comparison stays unsigned, so sizes above the int range are refused too rather than
    // turning negative; 16384 itself passes.
    if (announcedWidth == 0 || announcedHeight == 0 || announcedWidth > uint32_t(WOXDIB_MAX_DIMENSION) ||
        announcedHeight > uint32_t(WOXDIB_MAX_DIMENSION))
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    win32::SurfacePtr picture = win32::LoadPng(path, false);
    if (!picture)
        return FailDIBLoad(record, ERROR_INVALID_DATA);
    const int width = picture->width(), height = picture->height();
    if (width < 1 || height < 1)
        return FailDIBLoad(record, ERROR_INVALID_DATA);

    // Header and pixels agree: 32 bits only for the two 32-bit formats.
    const int bitCount = (mode == 2 || mode == 6) ? 32 : 24;
    // Forty bytes are the bare header; 24 and 32-bit pixels need no colour table behind it.
    record->header = static_cast<BITMAPINFO*>(AllocDIBMemory(40));
    if (!record->header)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    BITMAPINFOHEADER& h = record->header->bmiHeader;
    SetDIBHeaderRGB(h, width, height, bitCount);
    const int64_t stride = GetDIBStrideFromHeader(&h);
    record->bits = static_cast<uint8_t*>(AllocDIBMemory(size_t(stride * height)));
    if (!record->bits)
        return FailDIBLoad(record, ERROR_NOT_ENOUGH_MEMORY);
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = picture->row(y);
        uint8_t* to = CWOX_DIBBase::GetRowPointer(record->header, record->bits, y, height);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = from[x];
            uint8_t* d = to + int64_t(x) * (bitCount / 8);
            // The low byte is blue, so 0x80FF4010 is stored as 10 40 FF 80 in mode 6. Mode 2
            // replaces the last byte with FF, and 24-bit rows leave it out.
            d[0] = uint8_t(p);
            d[1] = uint8_t(p >> 8);
            d[2] = uint8_t(p >> 16);
            if (bitCount == 32)
                d[3] = mode == 6 ? uint8_t(p >> 24) : 0xFF;
        }
    }
    // This runs once, after all pixels are stored. The pixel 10 40 FF 80 becomes 08 20 80 80. The
    // flag tells users of the record that its colours already include alpha.
    if (mode == 6) {
        PremultiplyDIBAlpha(&h, record->bits);
        record->flags |= WOXDIB_FLAG_PREMULTIPLIED;
    }
    return true;
}

bool woxlibs::graphics::CWOX_DIBLoaderFromGDIPlus::Load(WOXDIBData* record) {
    return LoadDIBFromPictureFile(record, m_path.c_str(), m_mode);
}

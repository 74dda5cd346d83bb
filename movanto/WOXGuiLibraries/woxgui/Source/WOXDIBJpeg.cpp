// JPEG pictures of the GUI library through libjpeg: reading into 24-bit bottom-up bitmaps (with a
// cap on the size a file may announce) and writing 24-bit bitmaps, kept whole on failure.
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include "imaging/JpegDecoder.h"
#include "imaging/JpegMemory.h"
#include "win32/filereplace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool ReadWholeFile(FILE* file, std::vector<uint8_t>* data) {
    uint8_t chunk[65536];
    size_t got = 0;
    bool ok = true;
    while (ok && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (data->size() + got > size_t(INT32_MAX))
            ok = false;
        else
            data->insert(data->end(), chunk, chunk + got);
    }
    return ok && !std::ferror(file);
}

// Decodes into the record through the imaging library's decoder; on failure what was allocated
// stays in the record for the caller to free.
bool Decode(const std::vector<uint8_t>& data, WOXDIBData* record) {
    JpegDecoder decoder;
    if (!decoder.Open(data.data(), data.size())) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    const int32_t width = decoder.Info().width, height = decoder.Info().height;
    // The header's size is the file's word only: refuse absurd pictures before allocating.
    if (width > WOXDIB_MAX_DIMENSION || height > WOXDIB_MAX_DIMENSION) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    const int64_t stride = int64_t(width) * 3 + width % 4;
    record->bits = static_cast<uint8_t*>(AllocDIBMemory(size_t(stride * height)));
    if (!record->bits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!decoder.DecodeRows(BottomUpPixelRows(record->bits, width, height, stride, PixelLayout::Bgr24))) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    record->header = static_cast<BITMAPINFO*>(AllocDIBMemory(44));
    if (!record->header) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    SetDIBHeaderRGB(record->header->bmiHeader, int32_t(width), int32_t(height), 24);
    return true;
}

struct Compressor {
    jpeg_compress_struct info{};
    JpegErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~Compressor() {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

bool Encode(Compressor& c, const WOXDIBData* record, int quality) {
    if (setjmp(c.errors.jump))
        return false;
    jpeg_create_compress(&c.info);
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    const BITMAPINFOHEADER& h = record->header->bmiHeader;
    c.info.image_width = JDIMENSION(h.biWidth);
    c.info.image_height = JDIMENSION(GetDIBAbsHeightFromHeader(&h));
    c.info.input_components = 3;
    c.info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c.info);
    // YCbCr with chroma halved both ways.
    jpeg_set_colorspace(&c.info, JCS_YCbCr);
    c.info.comp_info[0].h_samp_factor = 2;
    c.info.comp_info[0].v_samp_factor = 2;
    jpeg_set_quality(&c.info, quality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        JSAMPROW row =
            CWOX_DIBBase::GetRowPointer(record->header, record->bits, int(c.info.next_scanline), h.biHeight);
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

// Writes the bytes beside the target and renames them over it, so a failed write keeps the old file.
bool WriteWhole(const std::string& path, const unsigned char* data, size_t size) {
    return win32::ReplaceFileContent(path, data, size);
}

} // namespace

bool LoadDIBFromJPGFile(WOXDIBData* record, const char* path) {
    if (!record)
        return false;
    *record = WOXDIBData();
    record->flags = WOXDIB_FLAG_OWNED;
    if (!path || !*path)
        return FailDIBLoad(record, ERROR_INVALID_PARAMETER);
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return FailDIBLoad(record, ERROR_FILE_NOT_FOUND);
    std::vector<uint8_t> data;
    const bool read = ReadWholeFile(file, &data);
    std::fclose(file);
    if (!read)
        return FailDIBLoad(record, ERROR_READ_FAULT);
    SetLastError(ERROR_INVALID_DATA);
    if (!Decode(data, record))
        return FailDIBLoad(record, GetLastError());
    return true;
}

int JpegQualityFromFraction(float quality) {
    if (!(quality >= 0.0f)) // NaN as well
        quality = 0.0f;
    if (quality > 1.0f)
        quality = 1.0f;
    return int(double(quality) * 100.0 + 0.5);
}

bool SaveDIBToJPGFile(const WOXDIBData* record, const char* path, float quality) {
    if (!record || !record->header || !record->bits || !path || !*path ||
        record->header->bmiHeader.biBitCount != 24 || record->header->bmiHeader.biWidth <= 0 ||
        record->header->bmiHeader.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    Compressor c;
    c.info.err = InitJpegErrorManager(&c.errors);
    if (!Encode(c, record, JpegQualityFromFraction(quality)) || !c.buffer) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return WriteWhole(path, c.buffer, size_t(c.size));
}

bool CWOX_DIBLoaderFromJPG::Load(WOXDIBData* record) {
    return LoadDIBFromJPGFile(record, m_path.c_str());
}

bool CWOX_DIBWriterToJPG::Write(const WOXDIBData* record) {
    return SaveDIBToJPGFile(record, m_path.c_str(), m_quality);
}

// JPEG pictures of the GUI library through libjpeg: reading into 24-bit bottom-up bitmaps (with a
// cap on the size a file may announce) and writing 24-bit bitmaps, kept whole on failure.
#include "WOXDIBLoaders.h"
#include "WOXDIBPixels.h"

#include "imaging/JpegDecoder.h"
#include "imaging/JpegEncoder.h"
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
    const BITMAPINFOHEADER& h = record->header->bmiHeader;
    const int32_t height = GetDIBAbsHeightFromHeader(&h);
    const int64_t stride = GetDIBStrideFromHeader(&h);
    const PixelRows rows =
        h.biHeight > 0 ? BottomUpPixelRows(record->bits, h.biWidth, height, stride, PixelLayout::Bgr24)
                       : TopDownPixelRows(record->bits, h.biWidth, height, stride, PixelLayout::Bgr24);
    JpegMemoryDestination encoded;
    int32_t length = 0;
    uint8_t* data = nullptr;
    if (!EncodeJpegRows(rows, JpegQualityFromFraction(quality), &encoded) ||
        !encoded.GetCompressed(&length, &data)) {
        encoded.FreeBuffer();
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    const bool written = WriteWhole(path, data, size_t(length));
    encoded.FreeBuffer();
    return written;
}

bool CWOX_DIBLoaderFromJPG::Load(WOXDIBData* record) {
    return LoadDIBFromJPGFile(record, m_path.c_str());
}

bool CWOX_DIBWriterToJPG::Write(const WOXDIBData* record) {
    return SaveDIBToJPGFile(record, m_path.c_str(), m_quality);
}

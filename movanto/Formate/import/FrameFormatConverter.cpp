/*
 * Turns one decoded frame into the format a caller asks for. Convert compares both headers with
 * the pair kept from the last successful SetFormats; on a difference SetFormats judges the new
 * pair and allocates m_frame, header and pixels in one block. The pixels are then converted from
 * YUY2, copied as they are or stretched, and a field step may rewrite rows of the result in place.
 * A refused pair leaves the object reset, so the next Convert takes the formats anew.
 */
#include "Formate/import/FrameFormatConverter.h"

#include "Formate/import/vids_avi.h"
#include "RuViCore/CoreMemory.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"

#include <dshow/vfw.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kYuy2 = mmioFOURCC('Y', 'U', 'Y', '2');

int64_t RowBytes(const BITMAPINFOHEADER& h) {
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 words, so 16 bytes. The 64-bit product keeps a huge width from overflowing.
    return ((int64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
}

// The pixel bytes of a format: the rows of an uncompressed picture, the stated size otherwise.
int64_t ImageBytes(const BITMAPINFOHEADER& h) {
    if (h.biCompression == BI_RGB)
        return RowBytes(h) * std::abs(int64_t(h.biHeight));
    // A YUY2 header may leave its size at 0; at two bytes a pixel, 720 x 576 gives 829440.
    if (h.biCompression == kYuy2 && h.biSizeImage == 0)
        return int64_t(h.biWidth) * 2 * std::abs(int64_t(h.biHeight));
    return h.biSizeImage;
}

BYTE* PixelsOf(BITMAPINFOHEADER* h) {
    return reinterpret_cast<BYTE*>(h) + h->biSize + 4 * h->biClrUsed;
}

} // namespace

FrameFormatConverter::FrameFormatConverter() = default;

FrameFormatConverter::~FrameFormatConverter() {
    Reset();
}

void FrameFormatConverter::Reset() {
    m_passThrough = true;
    m_source = {};
    // CoreFree is told the size of the block, so m_frameBytes must still hold the allocated count
    // here and is cleared afterwards.
    if (m_frame)
        CoreFree(m_frame, m_frameBytes, MEMTYPE_FRAME_CONVERSION);
    m_frame = nullptr;
    m_frameBytes = 0;
}

HRESULT FrameFormatConverter::Release() {
    Reset();
    return S_OK;
}

HRESULT FrameFormatConverter::SetFormats(const BITMAPINFOHEADER* source, const BITMAPINFOHEADER* destination,
                                         uint32_t flags) {
    if (!source || !destination)
        return E_POINTER;
    // The signed heights are compared, so a top-down and a bottom-up picture of equal size count
    // as different and go through the stretch.
    const bool sameSize =
        source->biWidth == destination->biWidth && source->biHeight == destination->biHeight;
    const bool sourcePlain = source->biCompression == BI_RGB;
    const bool destinationPlain = destination->biCompression == BI_RGB;
    // A change of size needs RGB on both sides, which rules out scaling YUY2; a change of
    // compression is accepted from YUY2 to RGB alone.
    bool possible = (sameSize || (sourcePlain && destinationPlain)) &&
                    (source->biCompression == destination->biCompression ||
                     (destinationPlain && (sourcePlain || source->biCompression == kYuy2))) &&
                    (!(flags & FFC_FIELD_FLAGS) || destinationPlain);
    // Pictures are copied or stretched only between rows of one depth, and YUY2 becomes 24-bit.
    if (destinationPlain && sourcePlain && source->biBitCount != destination->biBitCount)
        possible = false;
    if (destinationPlain && source->biCompression == kYuy2 && destination->biBitCount != 24)
        possible = false;
    const int64_t bytes = ImageBytes(*destination) + int64_t(sizeof(BITMAPINFOHEADER));
    // CoreAlloc gets the size as an int32_t, hence the upper limit. A total no larger than the
    // header means a picture without pixels, such as a compressed destination whose biSizeImage is
    // 0.
    if (destination->biWidth <= 0 || destination->biHeight == 0 ||
        bytes <= int64_t(sizeof(BITMAPINFOHEADER)) || bytes > INT32_MAX)
        possible = false;
    if (!possible) {
        Reset();
        return E_FAIL;
    }
    Reset();
    m_frame = static_cast<BITMAPINFOHEADER*>(CoreAlloc(int32_t(bytes), MEMTYPE_FRAME_CONVERSION));
    if (!m_frame) {
        Reset();
        return E_FAIL;
    }
    m_frameBytes = int32_t(bytes);
    std::memcpy(m_frame, destination, sizeof(BITMAPINFOHEADER));
    m_frame->biSize = sizeof(BITMAPINFOHEADER);
    m_frame->biClrUsed = 0;
    m_frame->biSizeImage = DWORD(bytes - int64_t(sizeof(BITMAPINFOHEADER)));
    // The caller's header is kept unaltered for the comparison in Convert, because the one in
    // m_frame is adjusted above and overwritten by copied frames.
    m_destination = *destination;
    m_source = *source;
    m_passThrough = false;
    return S_OK;
}

HRESULT FrameFormatConverter::Convert(BITMAPINFOHEADER* source, const BITMAPINFOHEADER* destination,
                                      BITMAPINFOHEADER** out, uint32_t flags) {
    if (!source || !destination || !out)
        return E_POINTER;
    // Whole headers are compared, so a compressed source whose biSizeImage varies from frame to
    // frame gets a newly allocated frame each time it changes.
    const bool formatsStay = std::memcmp(source, &m_source, sizeof(BITMAPINFOHEADER)) == 0 && m_frame &&
                             std::memcmp(destination, &m_destination, sizeof(BITMAPINFOHEADER)) == 0;
    if (!formatsStay) {
        Release();
        const HRESULT hr = SetFormats(source, destination, flags);
        if (FAILED(hr))
            return hr;
    }
    BITMAPINFOHEADER* result = source;
    if (!m_passThrough) {
        result = m_frame;
        const int32_t height = std::abs(source->biHeight);
        if (source->biCompression == kYuy2 && m_frame->biCompression == BI_RGB) {
            ConvertYUY2ToRGB24Tables(PixelsOf(source), source->biWidth, height, PixelsOf(m_frame));
        } else if (source->biWidth == m_frame->biWidth && source->biHeight == m_frame->biHeight) {
            // Header and pixels as they came; a compressed frame brings its own size.
            int64_t pixels = ImageBytes(*source);
            if (pixels <= 0 || pixels > int64_t(m_frame->biSizeImage))
                pixels = m_frame->biSizeImage;
            // The capacity has to be saved before the source header overwrites biSizeImage.
            const DWORD room = m_frame->biSizeImage;
            std::memcpy(m_frame, source, sizeof(BITMAPINFOHEADER));
            m_frame->biSize = sizeof(BITMAPINFOHEADER);
            m_frame->biClrUsed = 0;
            FastCopy(PixelsOf(m_frame), PixelsOf(source), size_t(pixels));
            m_frame->biSizeImage = source->biCompression == BI_RGB ? room : DWORD(pixels);
        } else {
            // The sign of a height tells the row order, not the extent, so the rectangles use
            // absolute heights.
            const RECT to{0, 0, m_frame->biWidth, std::abs(m_frame->biHeight)};
            const RECT from{0, 0, source->biWidth, height};
            if (!StretchCopyBitmap(m_frame, PixelsOf(m_frame), &to, source, PixelsOf(source), &from))
                return E_FAIL;
        }
    }
    if (flags & FFC_DOUBLE_FIRST)
        DoubleFieldLines(result, 0);
    else if (flags & FFC_DOUBLE_SECOND)
        DoubleFieldLines(result, 1);
    else if (flags & FFC_INTERPOLATE_FIRST)
        InterpolateField(result, 0);
    else if (flags & FFC_INTERPOLATE_SECOND)
        InterpolateField(result, 1);
    *out = result;
    return S_OK;
}

void InterpolateField(BITMAPINFOHEADER* bitmap, int field) {
    if (!bitmap || bitmap->biWidth <= 0 || bitmap->biBitCount != 24 || bitmap->biCompression != BI_RGB)
        return;
    const int32_t height = std::abs(bitmap->biHeight);
    if (height < 2)
        return;
    const int64_t stride = RowBytes(*bitmap);
    BYTE* bits = PixelsOf(bitmap);
    const bool bottomUp = bitmap->biHeight > 0;
    auto row = [&](int32_t pictureRow) {
        // A positive height stores the bottom row first: with height 4, picture row 0 lies 3
        // strides into the pixels.
        return bits + stride * (bottomUp ? height - 1 - pictureRow : pictureRow);
    };
    const int64_t used = int64_t(bitmap->biWidth) * 3;
    // Picture rows from the top: field 0 keeps rows 0, 2, 4 ...; the rows between are rebuilt.
    for (int32_t r = field ? 0 : 1; r < height; r += 2) {
        // A row at the edge uses its one neighbour twice: with height 4 and field 0, row 3 takes
        // row 2 as both above and below. The rows read belong to the kept field, so working in
        // place is sound.
        const BYTE* above = r > 0 ? row(r - 1) : row(r + 1);
        const BYTE* below = r + 1 < height ? row(r + 1) : row(r - 1);
        BYTE* d = row(r);
        for (int64_t i = 0; i < used; ++i)
            d[i] = BYTE((unsigned(above[i]) + unsigned(below[i]) + 1) >> 1);
    }
}

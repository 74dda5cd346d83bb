// Image-library headers over a bitmap's own pixels, kept on the caller's stack so the drawing
// steps allocate nothing per frame.
#pragma once

#include "imaging/RuviIpl.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

// False for bitmaps the library cannot take (other depths, compressions, sizes past 31 bits).
inline bool MakeIplView(IplImage& image, const BITMAPINFOHEADER* h, const BYTE* bits) {
    if (!h || !bits || h->biCompression != BI_RGB || h->biWidth <= 0 || h->biHeight == 0 ||
        (h->biBitCount != 8 && h->biBitCount != 24 && h->biBitCount != 32))
        return false;
    const int64_t height = h->biHeight < 0 ? -int64_t{h->biHeight} : h->biHeight;
    const int64_t stride = (int64_t{h->biWidth} * h->biBitCount + 31) / 32 * 4;
    if (stride * height > INT32_MAX)
        return false;
    const int channels = h->biBitCount / 8;
    image = IplImage{};
    image.nSize = sizeof(IplImage);
    image.nChannels = channels;
    image.depth = IPL_DEPTH_8U;
    std::memcpy(image.colorModel, channels == 1 ? "GRAY" : "RGB\0", 4);
    std::memcpy(image.channelSeq, channels == 1 ? "G\0\0\0" : (channels == 4 ? "BGRA" : "BGR\0"), 4);
    image.dataOrder = IPL_DATA_ORDER_PIXEL;
    image.origin = h->biHeight > 0 ? IPL_ORIGIN_BL : IPL_ORIGIN_TL;
    image.align = IPL_ALIGN_DWORD;
    image.width = h->biWidth;
    image.height = static_cast<int>(height);
    image.widthStep = static_cast<int>(stride);
    image.imageSize = static_cast<int>(stride * height);
    image.imageData = reinterpret_cast<char*>(const_cast<BYTE*>(bits));
    return true;
}

// The region of a top-down rectangle in the memory rows of the bitmap, clipped to it; false when
// nothing of it lies in the picture.
inline bool MakeIplRegion(IplROI& roi, const BITMAPINFOHEADER* h, const RECT& rect) {
    const LONG height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    const LONG left = rect.left > 0 ? rect.left : 0, right = rect.right < h->biWidth ? rect.right : h->biWidth;
    const LONG top = rect.top > 0 ? rect.top : 0, bottom = rect.bottom < height ? rect.bottom : height;
    if (right <= left || bottom <= top)
        return false;
    roi = IplROI{0, left, h->biHeight > 0 ? height - bottom : top, right - left, bottom - top};
    return true;
}

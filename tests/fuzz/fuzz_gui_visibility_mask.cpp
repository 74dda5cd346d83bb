// Visibility masks are built from whatever a control drew or a skin holds: any size, depth and
// pixels must give a mask or a clean refusal, and every query stays inside the bits.
#include "WOXDIB.h"
#include "WOXVisibilityMask.h"

#include <afxwin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const int kDepths[] = {1, 4, 8, 16, 24, 32};

// The next byte of the input, 0 once it is used up.
struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t Next() { return size ? (--size, *data++) : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const int width = 1 + in.Next() % 70;
    const int height = 1 + in.Next() % 40;
    const int depth = kDepths[in.Next() % 6];
    const int scaleW = int(in.Next() % 90) - 5; // zero and negative sizes too
    const int scaleH = int(in.Next() % 60) - 5;
    const POINT key{int(in.Next() % 80) - 5, int(in.Next() % 50) - 5};

    // A header and a full colour table: at 8 bits and below GDI reads 2^depth entries.
    struct {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[256];
    } info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = (in.Next() & 1) ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(depth);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                       &bits, nullptr, 0);
    CBitmap bitmap;
    if (section) {
        const size_t stride = ((size_t(width) * depth + 31) / 32) * 4;
        auto* p = static_cast<uint8_t*>(bits);
        for (size_t i = 0; i < stride * size_t(height); ++i)
            p[i] = in.Next();
        bitmap.Attach(section);
    }

    CVisibilityMask mask;
    const bool built = mask.CreateFromBitmap(&bitmap);
    if (built != (section && depth == 32))
        __builtin_trap(); // only 32-bit bitmaps carry the alpha a mask is made from
    for (int y = -1; y <= height; ++y)
        for (int x = -1; x <= width; ++x)
            (void)mask.IsVisible(uint32_t(x), uint32_t(y));
    mask.CreateGdiBitmap();
    mask.Scale(scaleW, scaleH);
    for (int y = -1; y <= scaleH + 1; ++y)
        for (int x = -1; x <= scaleW + 1; ++x)
            (void)mask.IsVisible(uint32_t(x), uint32_t(y));
    mask.Clear();
    if (mask.IsVisible(0, 0))
        __builtin_trap();

    // The same pixels as a picture, by colour near the key point.
    CWOX_DIB picture;
    if (depth >= 8 && picture.CreateBlank(width, height, depth, depth == 8 ? 256 : 0)) {
        const size_t stride = size_t(picture.GetStride());
        for (size_t i = 0; i < stride * size_t(height); ++i)
            picture.GetBits()[i] = in.Next();
        CVisibilityMask byColour;
        if (!byColour.CreateFromDIB(&picture, key))
            __builtin_trap();
        for (int y = -1; y <= height; ++y)
            for (int x = -1; x <= width; ++x)
                (void)byColour.IsVisible(uint32_t(x), uint32_t(y));
    }
    return 0;
}

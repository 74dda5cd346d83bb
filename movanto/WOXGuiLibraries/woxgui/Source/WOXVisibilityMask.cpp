// The visibility mask: built from a skin picture by colour, or from a surface's alpha.
#include "WOXVisibilityMask.h"

#include "WOXDIB.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Masks larger than this are not made: 2^31 bits.
constexpr uint64_t kMaxBits = uint64_t(1) << 31;

} // namespace

// The bits and the GDI bitmap are separate allocations, both owned by the mask.
CVisibilityMask::~CVisibilityMask() {
    delete[] m_bits;
    if (m_gdiBitmap) {
        m_gdiBitmap->DeleteObject();
        delete m_gdiBitmap;
    }
}

uint8_t* CVisibilityMask::AllocateBits(uint32_t stride, uint32_t rows) {
    // Multiplied in 64 bits so that the product cannot wrap before the limit test; 65536 x 65536
    // would be 0 in 32 bits. A zero size also answers null. The caller owns the array and frees it
    // with delete[].
    const uint64_t bits = uint64_t(stride) * rows;
    if (bits == 0 || bits > kMaxBits)
        return nullptr;
    const size_t bytes = size_t((bits + 7) / 8);
    auto* buffer = new (std::nothrow) uint8_t[bytes];
    if (buffer)
        std::memset(buffer, 0, bytes);
    return buffer;
}

void CVisibilityMask::Clear() {
    delete[] m_bits;
    m_bits = nullptr;
    m_stride = 0;
    m_rows = 0;
}

bool CVisibilityMask::IsVisible(uint32_t x, uint32_t y) const {
    // The width test keeps padding bits out of reach. The test for bits matters because Clear
    // leaves the width and height standing.
    if (x >= m_width || y >= m_height || !m_bits || y >= uint32_t(m_rows) || x >= m_stride)
        return false;
    // The leftmost pixel is the highest bit of its byte. With a stride of 16, pixel (3, 2) is bit
    // 35: byte 4, mask 0x80 >> 3 = 0x10.
    const uint64_t n = uint64_t(x) + uint64_t(y) * m_stride;
    return (m_bits[n / 8] & (0x80u >> (n % 8))) != 0;
}

bool CVisibilityMask::CreateFromDIB(const CWOX_DIB* dib, POINT key) {
    // The old bits go first, so a failure further down leaves a mask in which nothing is visible.
    Clear();
    if (!dib || !dib->GetHeader() || !dib->GetBits())
        return false;
    const int width = dib->GetWidth();
    const int height = dib->GetAbsHeight();
    if (width < 0 || height < 0)
        return false;
    m_width = uint32_t(width);
    m_height = uint32_t(height);
    if (width == 0 || height == 0)
        return true; // nothing to see: an empty mask
    const uint32_t stride = StrideFor(m_width);
    uint8_t* bits = AllocateBits(stride, m_height);
    if (!bits)
        return false;
    m_bits = bits;
    m_stride = stride;
    m_rows = height;
    const COLORREF reference = dib->GetPixel(key);
    const int r0 = GetRValue(reference), g0 = GetGValue(reference), b0 = GetBValue(reference);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = dib->GetPixel(POINT{x, y});
            const int dr = GetRValue(c) - r0, dg = GetGValue(c) - g0, db = GetBValue(c) - b0;
            // The limit is exclusive: differences of 20, 20 and 10 give 900 and count as visible,
            // while 32, 0 and 0 give 1024 and do not.
            if (dr * dr + dg * dg + db * db < 1024)
                SetBit(uint32_t(x), uint32_t(y));
        }
    }
    return true;
}

bool CVisibilityMask::CreateFromBitmap(CBitmap* bitmap) {
    // A null bitmap or one without a handle leaves the previous mask as it was; the failures after
    // Clear leave it without bits.
    if (!bitmap || !bitmap->GetSafeHandle())
        return false;
    Clear();
    BITMAP description{};
    if (!bitmap->GetObject(sizeof(description), &description) || description.bmWidth <= 0 ||
        description.bmHeight <= 0)
        return false;
    if (description.bmBitsPixel != 32)
        return false;
    m_width = uint32_t(description.bmWidth);
    m_height = uint32_t(description.bmHeight);
    const uint32_t stride = StrideFor(m_width);
    // Tested before the pixel buffer is allocated, so no pixels are fetched for a mask that
    // AllocateBits would refuse.
    if (uint64_t(stride) * m_height > kMaxBits)
        return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = description.bmWidth;
    info.bmiHeader.biHeight = -description.bmHeight; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size_t(m_width) * m_height * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    HDC dc = ::CreateCompatibleDC(nullptr);
    const int lines = dc ? ::GetDIBits(dc, HBITMAP(bitmap->GetSafeHandle()), 0, m_height, pixels.data(),
                                       &info, DIB_RGB_COLORS)
                         : 0;
    if (dc)
        ::DeleteDC(dc);
    // Fewer lines than asked for means incomplete pixels, so no mask is built from them.
    if (lines != int(m_height))
        return false;
    uint8_t* bits = AllocateBits(stride, m_height);
    if (!bits)
        return false;
    m_bits = bits;
    m_stride = stride;
    m_rows = int32_t(m_height);
    // Alpha is the fourth byte of each pixel. Rows of 32-bit pixels have no padding, so this
    // pointer runs through the whole picture without a jump between rows.
    const uint8_t* alpha = pixels.data() + 3;
    for (uint32_t y = 0; y < m_height; ++y) {
        uint8_t* row = m_bits + (uint64_t(y) * stride) / 8; // stride is a multiple of 16
        for (uint32_t x = 0; x < m_width; x += 8) {
            // The last group of a row may be short: at width 10 the second byte takes 2 pixels in
            // its top two bits and leaves the rest 0.
            const uint32_t n = (m_width - x) < 8 ? (m_width - x) : 8;
            uint8_t byte = 0;
            for (uint32_t i = 0; i < n; ++i, alpha += 4)
                byte |= uint8_t((*alpha != 0) << (7 - i));
            row[x / 8] = byte;
        }
    }
    return true;
}

bool CVisibilityMask::CreateGdiBitmap() {
    if (m_gdiBitmap || IsEmpty())
        return false;
    auto* bitmap = new (std::nothrow) CBitmap;
    if (!bitmap)
        return false;
    // The bitmap is as wide as the padded row, not the mask: 16 pixels for a width of 10. GDI
    // copies the bits, so m_bits may be freed independently.
    if (!bitmap->CreateBitmap(int(m_stride), m_rows, 1, 1, m_bits)) {
        delete bitmap;
        return false;
    }
    m_gdiBitmap = bitmap;
    return true;
}

// The new bits and bitmap are both complete before the old ones are released, so any failure
// leaves the mask unchanged.
void CVisibilityMask::Scale(int32_t width, int32_t height) {
    if (!m_gdiBitmap || width <= 0 || height <= 0)
        return;
    const uint32_t stride = StrideFor(uint32_t(width));
    uint8_t* bits = AllocateBits(stride, uint32_t(height));
    if (!bits)
        return;
    for (uint32_t i = 0; i < uint32_t(height); ++i) {
        const uint32_t sy = uint32_t(uint64_t(m_height) * i / uint32_t(height));
        for (uint32_t j = 0; j < stride; ++j) {
            // Rounds down to the source column: from 10 to 20 wide, column 7 reads 7 * 10 / 20 =
            // 3. The loop also covers the padding, where sx reaches m_width or more, so IsVisible
            // answers false and those bits stay 0.
            const uint32_t sx = uint32_t(uint64_t(j) * m_width / uint32_t(width));
            if (IsVisible(sx, sy)) {
                const uint64_t n = uint64_t(j) + uint64_t(i) * stride;
                bits[n / 8] |= uint8_t(0x80u >> (n % 8));
            }
        }
    }
    auto* bitmap = new (std::nothrow) CBitmap;
    if (!bitmap || !bitmap->CreateBitmap(int(stride), height, 1, 1, bits)) {
        delete bitmap;
        delete[] bits;
        return;
    }
    m_gdiBitmap->DeleteObject();
    delete m_gdiBitmap;
    m_gdiBitmap = bitmap;
    delete[] m_bits;
    m_bits = bits;
    m_width = uint32_t(width);
    m_height = uint32_t(height);
    m_stride = stride;
    m_rows = height;
}

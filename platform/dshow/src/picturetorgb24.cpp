// YUV pictures into 24-bit frames (see dshow/PictureToRgb24.h).
#include <dshow/PictureToRgb24.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace dshow {

namespace {

// The first character lands in the lowest byte, as biCompression holds it: 'Y','U','Y','2' gives
// 0x32595559. The uint8_t casts keep a negative char from spreading its sign over the higher
// bytes.
constexpr DWORD Fourcc(char a, char b, char c, char d) {
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

// The YUV layouts a capture pin gives: the scaler's format, and whether V is stored before U.
struct YuvLayout {
    DWORD fourcc;
    AVPixelFormat format;
    bool vFirst;
};
constexpr YuvLayout kYuvLayouts[] = {
    {Fourcc('Y', 'V', '1', '2'), AV_PIX_FMT_YUV420P, true},
    {Fourcc('I', '4', '2', '0'), AV_PIX_FMT_YUV420P, false},
    {Fourcc('I', 'Y', 'U', 'V'), AV_PIX_FMT_YUV420P, false},
    {Fourcc('Y', 'U', 'Y', '2'), AV_PIX_FMT_YUYV422, false},
};

// Returns a pointer into the static table, or null for an unknown format or a null header. Convert
// compares these addresses to notice a change of layout, so entries must stay unique objects.
const YuvLayout* FindYuvLayout(const BITMAPINFOHEADER* h) {
    if (!h)
        return nullptr;
    for (const YuvLayout& l : kYuvLayouts)
        if (h->biCompression == l.fourcc)
            return &l;
    return nullptr;
}

} // namespace

CPictureToRgb24::~CPictureToRgb24() {
    sws_freeContext(m_scale);
}

bool CPictureToRgb24::Converts(const BITMAPINFOHEADER* picture) {
    return FindYuvLayout(picture) != nullptr;
}

// Sizes the buffers for one picture size, which Convert then insists on. Odd sizes are refused
// because 4:2:0 chroma has half the width and half the height.
bool CPictureToRgb24::Open(const BITMAPINFOHEADER& source) {
    m_width = source.biWidth;
    m_height = std::abs(source.biHeight);
    if (m_width < 2 || m_height < 2 || (m_width & 1) || (m_height & 1))
        return false;
    // DIB rows are padded to 4 bytes: a width of 6 has 18 bytes of pixels and a stride of 20.
    const int32_t stride = ((m_width * 3) + 3) & ~3;
    m_rowBytes = m_width * 3;
    // libswscale writes whole blocks of pixels past a row's end: its rows are its own, padded.
    m_scratchStride = ((m_rowBytes + 63) & ~63) + 64;
    try {
        // The frame is one block, the header followed by the rows. The zero fill also settles the
        // padding bytes, which Convert never writes.
        m_frame.assign(sizeof(BITMAPINFOHEADER) + size_t(stride) * size_t(m_height), 0);
        // The extra 64 bytes pay for rounding the start up to a 64-byte boundary in Convert, which
        // can use up to 63 of them.
        m_scratch.assign(size_t(m_scratchStride) * size_t(m_height + 1) + 64, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = m_width;
    h.biHeight = m_height; // bottom row first, as a DIB
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(stride) * DWORD(m_height);
    std::memcpy(m_frame.data(), &h, sizeof h);
    // Forgetting the layout makes the next Convert ask for a scaler again, since the old one may
    // be for another size.
    m_layout = nullptr;
    return true;
}

HRESULT CPictureToRgb24::Convert(const BITMAPINFOHEADER* picture) {
    const YuvLayout* found = FindYuvLayout(picture);
    if (!found)
        return E_INVALIDARG;
    const YuvLayout& layout = *found;
    if (picture->biWidth != m_width || std::abs(picture->biHeight) != m_height)
        return E_INVALIDARG;
    const size_t luma = size_t(m_width) * size_t(m_height);
    const bool planar = layout.format == AV_PIX_FMT_YUV420P;
    // For 640x480 luma is 307200 bytes, so a planar picture needs 460800 and a packed one 614400.
    const size_t needed = planar ? luma + 2 * (luma / 4) : luma * 2;
    if (picture->biSizeImage < needed)
        return E_INVALIDARG;
    if (m_layout != &layout) {
        // As the media core converts into RGB: the colour interpolated at every pixel.
        SwsContext* scale = sws_getCachedContext(
            m_scale, m_width, m_height, layout.format, m_width, m_height, AV_PIX_FMT_BGR24,
            SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!scale)
            return E_OUTOFMEMORY;
        m_scale = scale;
        m_layout = &layout;
    }
    // The pixels are expected straight after the header, with rows packed tightly and no padding
    // between planes.
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(picture) + picture->biSize;
    const uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int strides[4] = {planar ? m_width : m_width * 2, 0, 0, 0};
    if (planar) {
        const uint8_t* first = pixels + luma;
        const uint8_t* second = first + luma / 4;
        // The scaler takes U as plane 1 and V as plane 2 whatever the storage order, so YV12 swaps
        // the two pointers here.
        planes[1] = layout.vFirst ? second : first; // U
        planes[2] = layout.vFirst ? first : second; // V
        strides[1] = strides[2] = m_width / 2;
    }
    uint8_t* aligned =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_scratch.data()) + 63) & ~uintptr_t(63));
    uint8_t* out[4] = {aligned, nullptr, nullptr, nullptr};
    const int outStrides[4] = {m_scratchStride, 0, 0, 0};
    sws_scale(m_scale, planes, strides, 0, m_height, out, outStrides);
    // The picture's top row is the frame's last one stored.
    const size_t stride = size_t(((m_width * 3) + 3) & ~3);
    uint8_t* rows = m_frame.data() + sizeof(BITMAPINFOHEADER);
    // Only m_rowBytes are copied, which leaves the scaler's overrun behind in the scratch rows.
    // With a height of 480, picture row 0 goes to stored row 479.
    for (int32_t y = 0; y < m_height; ++y)
        std::memcpy(rows + size_t(m_height - 1 - y) * stride, aligned + size_t(y) * size_t(m_scratchStride),
                    size_t(m_rowBytes));
    return S_OK;
}

} // namespace dshow

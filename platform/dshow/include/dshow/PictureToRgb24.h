// YUV pictures of a capture pin (YV12, I420/IYUV, YUY2) turned into the bottom-up 24-bit frames an
// export module takes, the colour interpolated at every pixel. One picture size per converter; the
// scaler is made again only when a picture's layout differs from the last. Not thread-safe: one
// writer's thread converts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct SwsContext;

namespace dshow {

class CPictureToRgb24 {
public:
    CPictureToRgb24() = default;
    CPictureToRgb24(const CPictureToRgb24&) = delete;
    CPictureToRgb24& operator=(const CPictureToRgb24&) = delete;
    ~CPictureToRgb24();

    // Whether the picture's layout is one this converter takes.
    static bool Converts(const BITMAPINFOHEADER* picture);
    // The frame and rows for pictures of the source's size; false when memory is short or the
    // size is odd where the layout halves it.
    bool Open(const BITMAPINFOHEADER& source);
    // The converted frame: its header, then its rows.
    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(m_frame.data()); }
    // E_INVALIDARG for a picture of another size, a layout not taken or fewer bytes than it needs.
    HRESULT Convert(const BITMAPINFOHEADER* picture);

private:
    SwsContext* m_scale = nullptr;
    const void* m_layout = nullptr;
    std::vector<uint8_t> m_frame, m_scratch;
    int32_t m_width = 0, m_height = 0, m_rowBytes = 0, m_scratchStride = 0;
};

} // namespace dshow

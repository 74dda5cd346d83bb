// Which pixels of a control belong to its visible shape: one bit per pixel, rows from the top,
// each row padded to a multiple of 16 bits so the bits can be handed to GDI as a monochrome
// bitmap as they are.
#pragma once

#include "Forward.h"

#include <afxwin.h>

#include <cstdint>

class CVisibilityMask {
public:
    CVisibilityMask() = default;
    CVisibilityMask(const CVisibilityMask&) = delete;
    CVisibilityMask& operator=(const CVisibilityMask&) = delete;
    virtual ~CVisibilityMask();

    // Frees the bits; width, height and the GDI bitmap stay.
    void Clear();
    // False outside the mask, and while it holds no bits.
    bool IsVisible(uint32_t x, uint32_t y) const;
    // Pixels within 32 of the colour at the key point (squared distance below 1024) are visible.
    bool CreateFromDIB(const CWOX_DIB* dib, POINT key);
    // Pixels of a 32-bit bitmap whose alpha byte is not 0 are visible. Other depths carry no
    // alpha and are refused.
    bool CreateFromBitmap(CBitmap* bitmap);
    // The monochrome GDI bitmap of the bits; false when one exists already or it cannot be made.
    bool CreateGdiBitmap();
    // Nearest-neighbour resampling to the new size; only while a GDI bitmap exists.
    void Scale(int32_t width, int32_t height);

    bool IsEmpty() const { return m_stride == 0 || m_rows == 0; }
    uint32_t GetStride() const { return m_stride; }
    int32_t GetRows() const { return m_rows; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    const uint8_t* GetBits() const { return m_bits; }
    CBitmap* GetGdiBitmap() const { return m_gdiBitmap; }

    // Row length in bits for a width: rounded up to a multiple of 16.
    static uint32_t StrideFor(uint32_t width) { return (width + 15u) & ~15u; }

private:
    // Zeroed bits for stride x rows; null when the size is too large to allocate.
    static uint8_t* AllocateBits(uint32_t stride, uint32_t rows);
    void SetBit(uint32_t x, uint32_t y) {
        const uint64_t n = uint64_t(x) + uint64_t(y) * m_stride;
        m_bits[n / 8] |= uint8_t(0x80u >> (n % 8));
    }

    uint32_t m_stride = 0;
    int32_t m_rows = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint8_t* m_bits = nullptr;
    CBitmap* m_gdiBitmap = nullptr;
};

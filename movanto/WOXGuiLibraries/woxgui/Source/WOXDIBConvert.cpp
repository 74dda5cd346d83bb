// Depth conversion of a GUI bitmap: any supported depth to 24 bits, 24 bits to 8-bit grey.
#include "WOXDIB.h"
#include "WOXDIBPixels.h"

#include <cstring>

namespace {

// The red, green and blue masks of a 16 or 32-bit bitmap: stored ones with BI_BITFIELDS, else the
// defaults (5-5-5, or 8-8-8).
void MasksOf(const BITMAPINFO* header, uint32_t masks[3]) {
    if (header->bmiHeader.biCompression == BI_BITFIELDS) {
        std::memcpy(masks, header->bmiColors, 3 * sizeof(uint32_t));
        return;
    }
    if (header->bmiHeader.biBitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
}

} // namespace

// Moves the other bitmap's owned memory into this one (freeing ours); the other ends empty.
void CWOX_DIBBase::TakeOver(CWOX_DIBBase& other) {
    BITMAPINFO* header = other.m_header;
    uint8_t* bits = other.m_bits;
    other.m_header = nullptr;
    other.m_bits = nullptr;
    other.m_flags = 0;
    Adopt(header, bits, true, false);
}

bool CWOX_DIBBase::ConvertDepth(int bitCount) {
    if (!IsOwned() || IsEmpty())
        return false;
    const int width = GetWidth(), height = GetHeight();
    if (width <= 0 || height <= 0) // top-down pictures are not converted
        return false;
    if (bitCount == 24) {
        const int source = GetBitCount();
        if (source == 24)
            return false;
        // Colour tables larger than the depth can index are refused rather than read past.
        if (source <= 8 && GetDIBPaletteSize(&m_header->bmiHeader) > (1 << source))
            return false;
        CWOX_DIBBase converted;
        if (!converted.CreateBlank(width, height, 24, 0))
            return false;
        uint8_t* to = converted.GetBits();
        uint32_t masks[3];
        bool done = false;
        switch (source) {
        case 1:
            done = ConvertDIB1To24(to, m_bits, width, height);
            break;
        case 4:
            done = ConvertDIB4To24(to, m_bits, m_header->bmiColors, width, height);
            break;
        case 8:
            done = ConvertDIB8To24(to, m_bits, m_header->bmiColors, width, height);
            break;
        case 16:
            MasksOf(m_header, masks);
            done = ConvertDIB16To24(to, m_bits, uint16_t(masks[0]), uint16_t(masks[1]), uint16_t(masks[2]),
                                    width, height);
            break;
        case 32:
            MasksOf(m_header, masks);
            done = ConvertDIB32To24(to, m_bits, masks[0], masks[1], masks[2], width, height);
            break;
        default:
            break;
        }
        if (!done)
            return false;
        // The converted picture replaces ours as a full copy would: owned, not premultiplied.
        TakeOver(converted);
        m_name = "";
        m_rect = GetFullRect();
        return true;
    }
    if (bitCount == 8) {
        if (GetBitCount() != 24 && !ConvertDepth(24))
            return false;
        if (GetBitCount() != 24)
            return false;
        CWOX_DIBBase grey;
        if (!grey.CreateBlank(width, height, 8, 0))
            return false;
        if (!ConvertDIB24To8Grey(grey.GetBits(), grey.GetHeader()->bmiColors, m_bits, width, height))
            return false;
        TakeOver(grey);
        m_name = "";
        m_rect = GetFullRect();
        return true;
    }
    return false;
}

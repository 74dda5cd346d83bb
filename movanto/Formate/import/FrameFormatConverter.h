// The frame format stage every video reader owns: a decoded frame (its BITMAPINFOHEADER followed
// by the pixels) becomes the format the caller asked for - YUY2 into RGB24, one size into another
// and, on request, one field of an interlaced frame into a whole frame. The destination frame is
// kept between calls and rebuilt only when a format changes.
#pragma once

#include <windows.h>

#include <cstdint>

// Field processing (Convert and SetFormats): line-double from the first field (the one holding
// the top row) or from the second; interpolate the other field's rows from the first or second.
#define FFC_DOUBLE_FIRST 0x11u
#define FFC_DOUBLE_SECOND 0x22u
#define FFC_INTERPOLATE_FIRST 0x4u
#define FFC_INTERPOLATE_SECOND 0x8u
// Any of these needs an uncompressed destination.
#define FFC_FIELD_FLAGS 0x3Fu

// The memory type of the destination frame.
#define MEMTYPE_FRAME_CONVERSION 10

class FrameFormatConverter {
public:
    FrameFormatConverter();
    virtual ~FrameFormatConverter();
    FrameFormatConverter(const FrameFormatConverter&) = delete;
    FrameFormatConverter& operator=(const FrameFormatConverter&) = delete;

    // Pass-through on, the source format cleared, the destination frame freed.
    void Reset();
    // Takes the source and destination formats; E_POINTER for a null header, E_FAIL (and a
    // reset) for a pair that cannot be converted or when memory is short.
    HRESULT SetFormats(const BITMAPINFOHEADER* source, const BITMAPINFOHEADER* destination, uint32_t flags);
    // A reset; 0.
    HRESULT Release();
    // The source in the destination's format: the converter's own frame (valid until the next
    // call or a reset), or the source itself while passing through. The formats are taken again
    // when either header differs from the last call's.
    HRESULT Convert(BITMAPINFOHEADER* source, const BITMAPINFOHEADER* destination, BITMAPINFOHEADER** out,
                    uint32_t flags);

    bool PassingThrough() const { return m_passThrough; }
    const BITMAPINFOHEADER* DestinationFrame() const { return m_frame; }

private:
    BITMAPINFOHEADER m_source = {};
    // The destination format asked for last (the frame's own header follows the frames copied).
    BITMAPINFOHEADER m_destination = {};
    BITMAPINFOHEADER* m_frame = nullptr;
    int32_t m_frameBytes = 0;
    bool m_passThrough = true;
};

// Rebuilds the other field of an RGB24 picture as the mean of the two rows around each of its
// rows (field 0 keeps the rows holding the top one, 1 the others); a row at the edge copies its
// one neighbour.
void InterpolateField(BITMAPINFOHEADER* bitmap, int field);

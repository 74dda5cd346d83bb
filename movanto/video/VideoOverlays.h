// The overlays drawn into a frame on its way to the video output, never into the arrangement:
// the time code of the shown position (glyphs made once per output size), the TV crop frame and
// the debugging marks.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "video/VideoFrameAllocator.h"

#include <windows.h>

struct VideoOutputDevice;

#define TIME_GLYPH_COUNT 11 // "0" to "9" and ":"

class CVideoTimeDisplay {
public:
    CVideoTimeDisplay() = default;
    ~CVideoTimeDisplay();
    CVideoTimeDisplay(const CVideoTimeDisplay&) = delete;
    CVideoTimeDisplay& operator=(const CVideoTimeDisplay&) = delete;

    // Draws the position's time text into a 24-bit bitmap: E_INVALIDARG for missing arguments, 1
    // when the time code is off, E_FAIL without glyphs, for a text wider than the frame or a
    // missing glyph, else 0.
    HRESULT DrawTimeOverlay(BITMAPINFOHEADER* header, BYTE* bits, IWOXVideoAllocator* allocator,
                            ProjektInfo* arrangement, int32_t position);
    // Glyphs for a frame size: 1 when they exist for it already, E_INVALIDARG for a size not above 0.
    HRESULT SetSize(IWOXVideoAllocator* allocator, LONG width, LONG height);
    HRESULT CreateAlphaBitmaps(IWOXVideoAllocator* allocator, LONG fontWidth, LONG fontHeight);
    void CropGlyphs(IWOXVideoAllocator* allocator);
    void ReleaseGlyphs();
    LONG TextWidth(const char* text) const;
    LONG GlyphHeight() const;
    RECT TextRect(const BITMAPINFOHEADER* frame, const char* text) const;

    IWOXVideoFrame* Glyph(int index) const {
        return index >= 0 && index < TIME_GLYPH_COUNT ? m_glyphs[index] : nullptr;
    }
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }
    // Glyph 0 to 9 for "0" to "9", 10 (the colon) for any other byte.
    static int GlyphIndex(char c);
    // The font size the glyphs of a frame size are made with.
    static SIZE FontSizeFor(LONG width, LONG height);

private:
    LONG m_width = 0;
    LONG m_height = 0;
    IWOXVideoFrame* m_glyphs[TIME_GLYPH_COUNT] = {};
};

// The program-wide time display (made on first use); ReleaseVideoTimeDisplay frees it at exit.
CVideoTimeDisplay* GetVideoTimeDisplay();
void ReleaseVideoTimeDisplay();

// Replaces *frame by a writable copy holding the time code: E_FAIL (logged) without arrangement
// or copy, else 0.
HRESULT DrawTime(IWOXVideoFrame** frame, IWOXVideoAllocator* allocator, ProjektInfo* arrangement,
                 int32_t position);
// A new reference: a copy with the white crop outline when the crop frame is on and no export
// runs, else the frame itself.
IWOXVideoFrame* DrawTVCropFrame(ProjektInfo* arrangement, IWOXVideoFrame* frame,
                                IWOXVideoAllocator* allocator);
// The outline of crop values (left, top, right, bottom in half percent steps) on w x h.
RECT TVCropRect(LONG width, LONG height, const int32_t crop[4]);
// Replaces *frame by a copy with the frame size and the display mode's name in green.
HRESULT MarkFramesForDebugging(IWOXVideoFrame** frame, IWOXVideoAllocator* allocator,
                               VideoOutputDevice* device);
// The arrangement's four crop values (left, top, right, bottom).
void GetArrangementTVCrop(const ProjektInfo* arrangement, int32_t crop[4]);
// A writable copy of the frame (from the allocator when given), or null.
IWOXVideoFrame* WritableFrameCopy(IWOXVideoFrame* frame, IWOXVideoAllocator* allocator);

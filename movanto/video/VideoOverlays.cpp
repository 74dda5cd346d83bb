/*
 * Draws the time code, the TV crop outline and debugging marks into copies of 24-bit frames, so
 * the picture that came in is never altered. The frame functions get their copy from
 * WritableFrameCopy and either swap it into the caller's pointer or return it as a new reference.
 * The time code comes from one shared CVideoTimeDisplay that keeps a set of glyph frames for a
 * single picture size. DrawTimeOverlay renews the set through SetSize, CreateAlphaBitmaps and
 * CropGlyphs when the size changes, then tints the glyphs into the picture one by one. The lock
 * covers only the pointer to the shared display, so drawing must have ended before
 * ReleaseVideoTimeDisplay runs.
 */
#include "video/VideoOverlays.h"

#include "audio/samples/SaveSampleBase.h"
#include "core/Logger.h"
#include "frames/MediaSubtypes.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_pixels.h"
#include "model/EffectPointsServices.h"
#include "model/VipTime.h"
#include "video/Video1.h"
#include "video/VideoOutput.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kUnit = "Video0_draw.cpp";
constexpr TMemoryType kVideoMemory = 18;
// The order has to match GlyphIndex: a digit sits at its own value and the colon at 10.
constexpr char kGlyphChars[TIME_GLYPH_COUNT] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':'};

// DIB rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels, and (15 +
// 3) & ~3 gives 16.
LONG Stride24(LONG width) {
    return (width * 3 + 3) & ~3;
}

// Top-down row y of a bottom-up 24-bit picture.
BYTE* RowTopDown(const BITMAPINFOHEADER* h, BYTE* bits, LONG y) {
    // The first stored row is the lowest one: with 10 rows, y = 0 lies 9 strides into the bits and
    // y = 9 at their start.
    return bits + static_cast<size_t>(std::abs(h->biHeight) - 1 - y) * Stride24(h->biWidth);
}

// The caller owns the one reference returned, or gets null. With an allocator the frame comes from
// it, and a failure there does not fall back to CreateVideoFrameForFormat.
IWOXVideoFrame* NewRgb24Frame(IWOXVideoAllocator* allocator, LONG width, LONG height, DWORD flags) {
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{width, height}, 0.0, 0);
    IWOXVideoFrame* frame = nullptr;
    if (allocator) {
        // Whatever a failed call left in the pointer is dropped, so the test below looks only at a
        // frame that was really delivered.
        if (FAILED(allocator->AllocVideoFrame(&frame, &request, flags, kUnit, __LINE__)))
            frame = nullptr;
    } else {
        frame = CreateVideoFrameForFormat(&request, flags, kVideoMemory, kUnit, __LINE__);
    }
    // Callers use the header and the bits without testing them, so a frame lacking either counts
    // as not allocated.
    if (frame && (!frame->GetBitmapInfo() || !frame->GetBits())) {
        frame->Release();
        frame = nullptr;
    }
    return frame;
}

// The height may have either sign, so callers take its absolute value before they calculate with
// it.
bool Is24BitRgb(const BITMAPINFOHEADER* h) {
    return h && h->biCompression == BI_RGB && h->biBitCount == 24 && h->biWidth > 0 && h->biHeight != 0;
}

// Text drawn at x, y (top-down) into a 24-bit bitmap: glyphs of the display font of that height
// rendered white on black and tinted into the picture in the colour.
bool DrawTextIntoBitmap(BITMAPINFOHEADER* header, BYTE* bits, LONG x, LONG y, LONG height, COLORREF colour,
                        const char* text) {
    const int length = static_cast<int>(std::strlen(text));
    // An empty text fails here, before any GDI object exists. Otherwise true means that the text
    // was rendered, even when clipping kept all of it out of the picture.
    if (!Is24BitRgb(header) || !bits || length == 0 || height <= 0)
        return false;
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = screen ? CreateCompatibleDC(screen) : nullptr;
    bool ok = false;
    if (mem) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = ANTIALIASED_QUALITY;
        // The structure was zeroed and the last byte is left out of the copy, so a font name that
        // is too long is cut but still terminated.
        std::strncpy(lf.lfFaceName, VideoSettings.vs_TimeCodeFontFace, sizeof lf.lfFaceName - 1);
        HFONT font = CreateFontIndirectA(&lf);
        // oldFont doubles as the sign that the selection worked, and is needed again to free the
        // font from the DC before it is deleted.
        HGDIOBJ oldFont = font ? SelectObject(mem, font) : nullptr;
        SIZE extent{};
        if (oldFont && GetTextExtentPoint32A(mem, text, length, &extent) && extent.cx > 0 && extent.cy > 0) {
            BITMAPINFOHEADER info{};
            info.biSize = sizeof info;
            info.biWidth = extent.cx;
            // A positive height makes the section bottom-up, which is why the copy loop below
            // counts its source rows from the end.
            info.biHeight = extent.cy;
            info.biPlanes = 1;
            info.biBitCount = 24;
            void* pixels = nullptr;
            HBITMAP bitmap = CreateDIBSection(mem, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                              &pixels, nullptr, 0);
            if (bitmap && pixels) {
                HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
                SetTextColor(mem, RGB(255, 255, 255));
                SetBkColor(mem, RGB(0, 0, 0));
                ok = TextOutA(mem, 0, 0, text, length) != FALSE;
                // GDI may batch its drawing, so the flush has to come before the section's memory
                // is read directly.
                GdiFlush();
                // The bitmap leaves the DC here so that it can be deleted later; its pixels stay
                // readable until that DeleteObject.
                SelectObject(mem, oldBitmap);
                if (ok) {
                    const LONG h = std::abs(header->biHeight);
                    const BYTE* glyph = static_cast<const BYTE*>(pixels);
                    for (LONG gy = 0; gy < extent.cy; ++gy) {
                        const LONG ty = y + gy;
                        // Clipping is done for each row and each column, so x and y may be
                        // negative and the text may run over any edge.
                        if (ty < 0 || ty >= h)
                            continue;
                        const BYTE* in =
                            glyph + static_cast<size_t>(extent.cy - 1 - gy) * Stride24(extent.cx);
                        BYTE* out = RowTopDown(header, bits, ty);
                        for (LONG gx = 0; gx < extent.cx; ++gx) {
                            const LONG tx = x + gx;
                            if (tx < 0 || tx >= header->biWidth)
                                continue;
                            // White text on black with grey smoothing has three equal channels, so
                            // the first byte alone serves as the coverage, from 0 to 255.
                            const int a = in[gx * 3];
                            // The order is blue, green, red, as the bytes of a 24-bit DIB pixel
                            // lie in memory.
                            const int target[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
                            for (int c = 0; c < 3; ++c) {
                                BYTE& b = out[tx * 3 + c];
                                // Moves the picture's byte towards the colour by the share a /
                                // 255, and a coverage of 0 leaves it as it was. With b = 100, a
                                // target of 255 and a = 128 it adds (155 * 128 + 127) / 255 = 78
                                // and stores 178.
                                b = static_cast<BYTE>(b + ((target[c] - b) * a + 127) / 255);
                            }
                        }
                    }
                }
            }
            if (bitmap)
                DeleteObject(bitmap);
        }
        if (oldFont)
            SelectObject(mem, oldFont);
        if (font)
            DeleteObject(font);
        DeleteDC(mem);
    }
    if (screen)
        DeleteDC(screen);
    return ok;
}

// Guards the creation and deletion of g_display, not the glyphs inside the object.
std::mutex g_displayLock;
CVideoTimeDisplay* g_display = nullptr;

} // namespace

// ---- The time display ----

CVideoTimeDisplay::~CVideoTimeDisplay() {
    ReleaseGlyphs();
}

int CVideoTimeDisplay::GlyphIndex(char c) {
    return c >= '0' && c <= '9' ? c - '0' : 10;
}

// The fractions are cut off: a 1280 x 720 frame gives a font 82 wide (1280 * 0.0641 = 82.05) and
// 216 high (720 * 0.3).
SIZE CVideoTimeDisplay::FontSizeFor(LONG width, LONG height) {
    return SIZE{static_cast<LONG>(width * 0.06410256410256411), static_cast<LONG>(height * 1.2 * 0.25)};
}

// Each slot ends up null, so a second call does nothing. The stored size stays, which is why
// SetSize also looks at glyph 0 before it trusts that size.
void CVideoTimeDisplay::ReleaseGlyphs() {
    for (IWOXVideoFrame*& glyph : m_glyphs) {
        if (glyph)
            glyph->Release();
        glyph = nullptr;
    }
}

HRESULT CVideoTimeDisplay::SetSize(IWOXVideoAllocator* allocator, LONG width, LONG height) {
    if (width <= 0 || height <= 0)
        return E_INVALIDARG;
    // 1 is a success code, so a FAILED test lets the caller go on with the glyphs it has.
    if (width == m_width && height == m_height && m_glyphs[0])
        return 1;
    // The size is stored before the glyphs exist. When rendering fails, glyph 0 is null and the
    // next call for the same size tries again.
    m_width = width;
    m_height = height;
    const SIZE font = FontSizeFor(width, height);
    return CreateAlphaBitmaps(allocator, font.cx, font.cy);
}

// Renders each character into one screen-compatible bitmap and reads the pixels back into a 24-bit
// frame of its own. Steps leave the do block by break, so that all of them share the cleanup
// behind it.
HRESULT CVideoTimeDisplay::CreateAlphaBitmaps(IWOXVideoAllocator* allocator, LONG fontWidth,
                                              LONG fontHeight) {
    ReleaseGlyphs();
    HRESULT result = S_OK;
    const char* failed = nullptr;
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    HBITMAP bitmap = nullptr;
    // Each failure is logged, but only the first step is kept; from then on failed serves as the
    // flag that stops the loop.
    auto fail = [&](const char* step) {
        if (!failed)
            failed = step;
        TraceLog("%s(%ld) CVideoTimeDisplay::CreateAlphaBitmaps ERROR - failed to %s\n", kUnit, __LINE__,
                 step);
    };
    do {
        if (!screen) {
            fail("create screen dc");
            break;
        }
        if (!(mem = CreateCompatibleDC(screen))) {
            fail("create mem dc");
            break;
        }
        LOGFONTA lf{};
        lf.lfHeight = fontHeight;
        lf.lfWidth = fontWidth;
        lf.lfCharSet = DEFAULT_CHARSET;
        // The glyphs are smoothed by asking the font for it; the user's desktop setting stays.
        lf.lfQuality = ANTIALIASED_QUALITY;
        std::strncpy(lf.lfFaceName, VideoSettings.vs_TimeCodeFontFace, sizeof lf.lfFaceName - 1);
        if (!(font = CreateFontIndirectA(&lf))) {
            fail("create font");
            break;
        }
        if (!(oldFont = SelectObject(mem, font))) {
            fail("select font into dc");
            break;
        }
        SIZE glyph{};
        // The extent of "0" becomes the cell of every glyph, so all eleven frames have one size.
        // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap
        // and would yield another.
        if (!GetTextExtentPoint32A(mem, "0", 1, &glyph) || glyph.cx <= 0 || glyph.cy <= 0 ||
            !(bitmap = CreateCompatibleBitmap(screen, glyph.cx, glyph.cy))) {
            fail("create bitmap");
            break;
        }
        SetTextColor(mem, RGB(255, 255, 255));
        SetBkColor(mem, RGB(0, 0, 0));
        for (int i = 0; i < TIME_GLYPH_COUNT && !failed; ++i) {
            IWOXVideoFrame* frame = NewRgb24Frame(allocator, glyph.cx, glyph.cy, AVF_BLACK);
            if (!frame) {
                fail("allocate bitmap");
                result = E_OUTOFMEMORY;
                break;
            }
            BITMAPINFOHEADER* header = frame->GetBitmapInfo();
            BYTE* bits = frame->GetBits();
            BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(header);
            HGDIOBJ oldBitmap = nullptr;
            // Loading the black frame wipes the previous character from the shared bitmap.
            // SetDIBits and GetDIBits both need the bitmap outside any DC, hence the selection in
            // and out for each glyph.
            if (SetDIBits(mem, bitmap, 0, glyph.cy, bits, info, DIB_RGB_COLORS) == 0)
                fail("SetDIBits");
            else if (!(oldBitmap = SelectObject(mem, bitmap)))
                fail("select bitmap into dc");
            else if (!TextOutA(mem, 0, 0, &kGlyphChars[i], 1))
                fail("TextOut");
            if (oldBitmap && !SelectObject(mem, oldBitmap))
                fail("select bitmap out of dc");
            if (!failed && GetDIBits(mem, bitmap, 0, glyph.cy, bits, info, DIB_RGB_COLORS) == 0)
                fail("GetDIBits");
            // The frame is stored even after a failed step, so that the ReleaseGlyphs below frees
            // it with the others.
            m_glyphs[i] = frame;
        }
    } while (false);
    // A partial set is never kept. Failures of the cleanup that follows come after this test: they
    // change the return value but leave the glyphs in place.
    if (failed)
        ReleaseGlyphs();
    if (bitmap && !DeleteObject(bitmap))
        fail("delete bitmap");
    // The font has to leave the DC before it can be deleted, and the DC goes after everything that
    // was selected into it.
    if (oldFont && !SelectObject(mem, oldFont))
        fail("select font out of dc");
    if (font && !DeleteObject(font))
        fail("delete font");
    if (mem && !DeleteDC(mem))
        fail("delete mem dc");
    if (screen && !DeleteDC(screen))
        fail("delete screen dc");
    // Returns at once when the set was released above.
    CropGlyphs(allocator);
    if (!m_glyphs[0])
        return result != S_OK ? result : E_FAIL;
    return failed ? (result != S_OK ? result : E_FAIL) : S_OK;
}

// Cuts the empty rows above and below the characters. One row range is used for the whole set, so
// the characters keep their positions relative to each other, and the full width stays.
void CVideoTimeDisplay::CropGlyphs(IWOXVideoAllocator* allocator) {
    if (!m_glyphs[0])
        return;
    const LONG glyphHeight = GlyphHeight();
    // Five percent in whole pixels: a height of 216 gives 10, and heights below 20 give 0.
    const LONG margin = glyphHeight * 5 / 100;
    bool haveRect = false;
    RECT crop{};
    for (IWOXVideoFrame* glyph : m_glyphs) {
        if (!glyph)
            continue;
        BITMAPINFOHEADER* h = glyph->GetBitmapInfo();
        BYTE* bits = glyph->GetBits();
        const LONG w = h->biWidth, height = std::abs(h->biHeight);
        LONG top = -1, bottom = -1;
        for (LONG y = 0; y < height; ++y) {
            const BYTE* row = RowTopDown(h, bits, y);
            // Any byte that is not zero counts as ink, even the faintest smoothing. The range ends
            // at w * 3 and so leaves out the padding of the row.
            if (std::any_of(row, row + w * 3, [](BYTE b) { return b != 0; })) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        if (top < 0)
            continue; // no ink
        if (top == 0 && bottom == height - 1)
            break;
        if (!haveRect) {
            // With a margin of 10 and ink in rows 40 to 175 the range is 30 to 186, bottom
            // excluded, which makes 156 rows.
            crop = RECT{0, top - margin, w, bottom + 1 + margin};
            haveRect = true;
        } else {
            // The range only grows, to hold the ink of each further glyph. Its top can fall below
            // 0: ink from row 2 with a margin of 10 gives -8.
            crop.top = std::min<LONG>(crop.top, top - margin);
            crop.bottom = std::max<LONG>(crop.bottom, bottom + 1 + margin);
        }
    }
    if (!haveRect || IsRectEmpty(&crop))
        return;
    const LONG cw = crop.right - crop.left, ch = crop.bottom - crop.top;
    for (IWOXVideoFrame*& glyph : m_glyphs) {
        if (!glyph)
            continue;
        // Black first: rows the margin adds beyond the old glyph stay black.
        IWOXVideoFrame* cropped = NewRgb24Frame(allocator, cw, ch, AVF_BLACK);
        if (!cropped)
            continue;
        BITMAPINFOHEADER* from = glyph->GetBitmapInfo();
        BYTE* fromBits = glyph->GetBits();
        BITMAPINFOHEADER* to = cropped->GetBitmapInfo();
        BYTE* toBits = cropped->GetBits();
        const LONG fromHeight = std::abs(from->biHeight);
        const LONG columns = std::min<LONG>(cw, from->biWidth);
        for (LONG y = 0; y < ch; ++y) {
            const LONG sy = crop.top + y;
            if (sy < 0 || sy >= fromHeight)
                continue;
            std::memcpy(RowTopDown(to, toBits, y), RowTopDown(from, fromBits, sy),
                        static_cast<size_t>(columns) * 3);
        }
        // Released only after the copy, because fromBits points into this frame.
        glyph->Release();
        glyph = cropped;
    }
}

// Each character takes the width of glyph 0: eight characters at 40 pixels make 320. The result is
// 0 for a null text or without glyphs.
LONG CVideoTimeDisplay::TextWidth(const char* text) const {
    const BITMAPINFOHEADER* h = m_glyphs[0] ? m_glyphs[0]->GetBitmapInfo() : nullptr;
    return text && h ? static_cast<LONG>(std::strlen(text)) * h->biWidth : 0;
}

LONG CVideoTimeDisplay::GlyphHeight() const {
    const BITMAPINFOHEADER* h = m_glyphs[0] ? m_glyphs[0]->GetBitmapInfo() : nullptr;
    return h ? std::abs(h->biHeight) : 0;
}

RECT CVideoTimeDisplay::TextRect(const BITMAPINFOHEADER* frame, const char* text) const {
    const LONG w = frame->biWidth, h = std::abs(frame->biHeight);
    const LONG textWidth = TextWidth(text), glyphHeight = GlyphHeight();
    const int32_t flags = SaveSampleBase.ssb_TimeWindowFlags;
    LONG top;
    // 0x4 puts the text at the top and wins over 0x8, which centres it vertically; with neither it
    // sits at the bottom edge.
    if (flags & 0x4)
        top = 0;
    else if (flags & 0x8)
        top = h / 2 - glyphHeight / 2;
    else
        top = h - glyphHeight;
    // In a 640 x 480 frame a text of 320 x 60, centred vertically, gets the rectangle 160, 210,
    // 480, 270. A text 800 wide gets left = -80, which DrawTimeOverlay refuses.
    const LONG left = (w - textWidth) / 2;
    return RECT{left, top, left + textWidth, top + glyphHeight};
}

HRESULT CVideoTimeDisplay::DrawTimeOverlay(BITMAPINFOHEADER* header, BYTE* bits,
                                           IWOXVideoAllocator* allocator, ProjektInfo* arrangement,
                                           int32_t position) {
    if (!header || !bits || !arrangement)
        return E_INVALIDARG;
    // Tested before the picture format, so a frame that is not 24-bit is no error while the time
    // code is off.
    if (!(SaveSampleBase.ssb_TimeWindowFlags & 0x1))
        return 1;
    if (!Is24BitRgb(header))
        return E_INVALIDARG;
    char text[64];
    FormatVipPosition(arrangement, position, text, sizeof text, 0);
    if (FAILED(SetSize(allocator, header->biWidth, std::abs(header->biHeight))) || !m_glyphs[0])
        return E_FAIL;
    const RECT rect = TextRect(header, text);
    if (rect.left < 0 || rect.top < 0)
        return E_FAIL;
    // With 0x2 set no background is filled, and the characters are tinted straight into the
    // picture.
    if (!(SaveSampleBase.ssb_TimeWindowFlags & 0x2))
        FillBitmapColorRef(header, bits, static_cast<COLORREF>(SaveSampleBase.ssb_TimeWindowBack), &rect);
    const LONG glyphWidth = m_glyphs[0]->GetBitmapInfo()->biWidth;
    const LONG glyphHeight = GlyphHeight();
    // TextRect counts from the top, while this row counts from the bottom: height 480 and
    // rect.bottom 270 give 210, and a text at the bottom edge gives 0.
    const LONG row = std::abs(header->biHeight) - rect.bottom;
    LONG x = rect.left;
    for (const char* c = text; *c; ++c, x += glyphWidth) {
        IWOXVideoFrame* glyph = m_glyphs[GlyphIndex(*c)];
        // The background and the characters before this one are already in the picture when this
        // fails.
        if (!glyph)
            return E_FAIL;
        TintWithMask(header, row, x, glyph->GetBitmapInfo(), 0, 0, glyphHeight, glyphWidth,
                     static_cast<COLORREF>(SaveSampleBase.ssb_TimeWindowFont), false);
    }
    return S_OK;
}

CVideoTimeDisplay* GetVideoTimeDisplay() {
    // The lock makes sure that two first callers get the same object. It is free again on return,
    // and the pointer holds until ReleaseVideoTimeDisplay.
    std::lock_guard<std::mutex> guard(g_displayLock);
    if (!g_display)
        g_display = new CVideoTimeDisplay;
    return g_display;
}

void ReleaseVideoTimeDisplay() {
    std::lock_guard<std::mutex> guard(g_displayLock);
    delete g_display;
    // Reset so that a later GetVideoTimeDisplay makes a new object and a second release deletes
    // null, which does nothing.
    g_display = nullptr;
}

// ---- Overlays ----

IWOXVideoFrame* WritableFrameCopy(IWOXVideoFrame* frame, IWOXVideoAllocator* allocator) {
    if (!frame || !frame->GetBitmapInfo() || !frame->GetBits())
        return nullptr;
    if (!allocator)
        return CloneVideoFrameEx(frame, kVideoMemory, false, false);
    // The copy is requested in the source's own format, as CopyDIBSameSize needs two pictures of
    // equal size.
    VideoFrameRequest format{};
    IWOXVideoFrame* copy = nullptr;
    if (FAILED(frame->GetFormat(&format)) ||
        FAILED(allocator->AllocVideoFrame(&copy, &format, 0, kUnit, __LINE__)) || !copy)
        return nullptr;
    if (!CopyDIBSameSize(copy->GetBitmapInfo(), copy->GetBits(), frame->GetBitmapInfo(), frame->GetBits())) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

HRESULT DrawTime(IWOXVideoFrame** frame, IWOXVideoAllocator* allocator, ProjektInfo* arrangement,
                 int32_t position) {
    // On failure *frame keeps the caller's frame and its reference. On success that reference is
    // released and the copy's takes its place, so the caller must drop older pointers to the
    // frame.
    IWOXVideoFrame* copy = frame && *frame && arrangement ? WritableFrameCopy(*frame, allocator) : nullptr;
    if (!copy) {
        TraceLog("%s(%ld) DrawTime: failed\n", kUnit, __LINE__);
        return E_FAIL;
    }
    (*frame)->Release();
    *frame = copy;
    // The result is not passed on: when the time code is off or cannot be drawn, the caller still
    // gets the copy and S_OK.
    GetVideoTimeDisplay()->DrawTimeOverlay(copy->GetBitmapInfo(), copy->GetBits(), allocator, arrangement,
                                           position);
    return S_OK;
}

void GetArrangementTVCrop(const ProjektInfo*, int32_t crop[4]) {
    // The program's crop percentages (stored top, bottom, left, right) stand for every arrangement.
    const int32_t* p = SaveSampleBase.ssb_AntiCroppingPercent;
    // Stored values of 10, 20, 30, 40 (top, bottom, left, right) come out as 30, 10, 40, 20.
    crop[0] = p[2];
    crop[1] = p[0];
    crop[2] = p[3];
    crop[3] = p[1];
}

// Right and bottom are the last column and row of the outline, hence the - 1. With 10 on each
// side, 720 x 576 gives 36, 28, 683, 546; with 0 it gives 0, 0, 719, 575.
RECT TVCropRect(LONG width, LONG height, const int32_t crop[4]) {
    return RECT{static_cast<LONG>(width * crop[0] * 0.005), static_cast<LONG>(height * crop[1] * 0.005),
                static_cast<LONG>((width - 1) - width * crop[2] * 0.005),
                static_cast<LONG>((height - 1) - height * crop[3] * 0.005)};
}

IWOXVideoFrame* DrawTVCropFrame(ProjektInfo* arrangement, IWOXVideoFrame* frame,
                                IWOXVideoAllocator* allocator) {
    if (!frame)
        return nullptr;
    if (!SaveSampleBase.ssb_AntiCroppingShowFrame || IsExportModeActive() ||
        !Is24BitRgb(frame->GetBitmapInfo())) {
        // The extra reference lets the caller release the result in the same way whether it is the
        // frame or a copy.
        frame->AddRef();
        return frame;
    }
    IWOXVideoFrame* copy = WritableFrameCopy(frame, allocator);
    if (!copy) {
        TraceLog("%s(%ld) DrawTVCropFrame: failed\n", kUnit, __LINE__);
        // A failed copy costs only the outline: a frame that is not null always yields a frame.
        frame->AddRef();
        return frame;
    }
    BITMAPINFOHEADER* h = copy->GetBitmapInfo();
    int32_t crop[4];
    GetArrangementTVCrop(arrangement, crop);
    const RECT r = TVCropRect(h->biWidth, std::abs(h->biHeight), crop);
    DrawFrame24(h, copy->GetBits(), r.left, r.top, r.right, r.bottom, RGB(255, 255, 255));
    return copy;
}

HRESULT MarkFramesForDebugging(IWOXVideoFrame** frame, IWOXVideoAllocator* allocator,
                               VideoOutputDevice* device) {
    IWOXVideoFrame* copy = frame && *frame && device ? WritableFrameCopy(*frame, allocator) : nullptr;
    // The format is tested on the copy, and *frame is replaced only after that, so a refused
    // format leaves the caller's frame in place.
    if (!copy || !Is24BitRgb(copy->GetBitmapInfo())) {
        if (copy)
            copy->Release();
        TraceLog("%s(%ld) MarkFramesForDebugging: failed\n", kUnit, __LINE__);
        return E_FAIL;
    }
    (*frame)->Release();
    *frame = copy;
    BITMAPINFOHEADER* h = copy->GetBitmapInfo();
    char size[64];
    std::snprintf(size, sizeof size, "%ldx%ld", static_cast<long>(h->biWidth),
                  static_cast<long>(std::abs(h->biHeight)));
    for (char* c = size; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    // The text stays when the device has no mode or the mode gives no description. The array must
    // be at least one byte longer than vmd_Name, because the terminator goes behind the whole
    // field.
    char name[97] = "no video mode";
    if (device->mode) {
        void* p = nullptr;
        if (SUCCEEDED(device->mode->QueryInterface(IID_IWOXVideoModeInfo, &p)) && p) {
            auto* info = static_cast<IWOXVideoModeInfo*>(p);
            VideoModeDescription description{};
            description.vmd_Size = sizeof description;
            if (SUCCEEDED(info->GetDescription(&description))) {
                std::memcpy(name, description.vmd_Name, sizeof description.vmd_Name);
                name[sizeof description.vmd_Name] = '\0';
            }
            info->Release();
        }
    }
    // 1080 rows give a text height of 36; 240 rows would give 8 and are raised to 12.
    const LONG glyph = std::max<LONG>(12, std::abs(h->biHeight) / 30);
    DrawTextIntoBitmap(h, copy->GetBits(), 10, 10, glyph, RGB(0, 255, 0), size);
    // The first line starts at 10, so at a height of 36 it ends at 46 and this one starts at 48,
    // two rows below. A line that cannot be drawn does not change the result.
    DrawTextIntoBitmap(h, copy->GetBits(), 10, glyph + 12, glyph, RGB(0, 255, 0), name);
    return S_OK;
}

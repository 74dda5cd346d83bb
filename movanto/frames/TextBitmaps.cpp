/*
 * Renders a fixed set of characters with GDI into 24-bit bitmaps and writes text by copying them
 * side by side. DrawTextToBitmap rebuilds the set through DrawText when needed, measures the text,
 * and copies the glyphs into a 24-bit picture or into a scratch line that is then thresholded into
 * the luminance plane of a 12-bit frame. Glyphs, character map, scratch line and font face share
 * one static GlyphSet.
 */
#include "frames/TextBitmaps.h"

#include "core/AppServices.h"
#include "core/Logger.h"
#include "frames/bm_lpbi.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr TMemoryType kGlyphMemory = 33; // "Video Monitor"
constexpr TMemoryType kLineMemory = 18;  // "Video"
// The position in this string is the glyph index: space is 0, '0' is 1, 'A' is 14. Space must stay
// first, because the map's zero default sends characters outside the set to it.
constexpr char kGlyphChars[TEXT_GLYPH_COUNT + 1] = " 0123456789:.-ABCDEFGHIJKLMNOPQRSTUVWXYZ()";

struct GlyphSet {
    std::array<BITMAPINFOHEADER*, TEXT_GLYPH_COUNT> glyphs{};
    std::array<unsigned char, 256> map{};
    bool ready = false;
    BITMAPINFOHEADER* line = nullptr;
    char face[32] = "Arial";
    GlyphSet() {
        for (int i = 0; i < TEXT_GLYPH_COUNT; ++i)
            map[static_cast<unsigned char>(kGlyphChars[i])] = static_cast<unsigned char>(i);
    }
    ~GlyphSet() { FreeGlyphs(); }
};

GlyphSet& Set() {
    static GlyphSet set;
    return set;
}

LONG Width(const BITMAPINFOHEADER* h) {
    return h ? h->biWidth : 0;
}
LONG Height(const BITMAPINFOHEADER* h) {
    return h ? std::abs(h->biHeight) : 0;
}

// The map holds indices below TEXT_GLYPH_COUNT, so no range check is needed, but the glyph itself
// may be null.
BITMAPINFOHEADER* Glyph(unsigned char c) {
    return Set().glyphs[Set().map[c]];
}

// One glyph: the character drawn at (0, 0) over the background in a device bitmap of its
// extent and read back into a 24-bit bitmap.
BITMAPINFOHEADER* RenderGlyph(HDC windowDC, HDC memory, int index, COLORREF text, COLORREF background) {
    SIZE extent{};
    // Measured with the font selected in the memory context, so the caller must select it first.
    if (!GetTextExtentPoint32A(memory, &kGlyphChars[index], 1, &extent) || extent.cx <= 0 || extent.cy <= 0)
        return nullptr;
    HBITMAP device = CreateCompatibleBitmap(windowDC, extent.cx, extent.cy);
    if (!device)
        return nullptr;
    SetTextColor(memory, text);
    SetBkColor(memory, background);
    BITMAPINFOHEADER* glyph = AllocDIB(extent.cx, extent.cy, 24, kGlyphMemory);
    if (!glyph) {
        TraceLog("DrawText()-Bitmap %2d could not be created!\n", index);
    } else {
        BYTE* bits = GetDIBBits(glyph);
        FillBitmapColorRef(glyph, bits, background, nullptr);
        auto* info = reinterpret_cast<BITMAPINFO*>(glyph);
        // A new device bitmap has undefined content, so the background goes in first. SetDIBits
        // and GetDIBits require a bitmap that is not selected into a device context, hence it is
        // selected for TextOutA alone.
        SetDIBits(memory, device, 0, UINT(extent.cy), bits, info, DIB_RGB_COLORS);
        HGDIOBJ old = SelectObject(memory, device);
        TextOutA(memory, 0, 0, &kGlyphChars[index], 1);
        SelectObject(memory, old);
        GetDIBits(memory, device, 0, UINT(extent.cy), bits, info, DIB_RGB_COLORS);
    }
    DeleteObject(device);
    return glyph;
}

// The text line of 12-bit destinations, reallocated when its size differs.
BITMAPINFOHEADER* TextLine(LONG width, LONG height) {
    GlyphSet& set = Set();
    if (set.line && Width(set.line) == width && Height(set.line) == height)
        return set.line;
    if (set.line)
        FreeDIB(set.line, kLineMemory);
    // On failure the stored pointer becomes null, so the next call tries again.
    set.line = AllocDIB(width, height, 24, kLineMemory);
    return set.line;
}

bool Plain24(const BITMAPINFOHEADER* h) {
    return h->biBitCount == 24 && h->biCompression == BI_RGB && h->biClrUsed == 0 && h->biWidth > 0 &&
           h->biHeight != 0;
}

// The line written into the bottom rows of the luminance plane, centred: 255 where the line is
// not black, 0 where it is; the line's top row first.
void LineToLuminance(BITMAPINFOHEADER* destination, const BITMAPINFOHEADER* line) {
    const LONG width = destination->biWidth, height = std::abs(destination->biHeight);
    // The plane has one byte a pixel and rows padded to four: a width of 350 takes 352 bytes.
    const LONG planeStride = (width + 3) & ~3;
    const LONG lineWidth = Width(line), lineHeight = Height(line);
    const LONG lineStride = (3 * lineWidth + 3) & ~3;
    const LONG left = width / 2 - lineWidth / 2;
    BYTE* plane = GetDIBBits(destination);
    const BYTE* rows = reinterpret_cast<const BYTE*>(line) + 40;
    for (LONG i = 0; i < lineHeight; ++i) {
        // A 20-row line in a frame of 288 rows fills rows 268 to 287. Rows of a line taller than
        // the frame come out negative and are skipped.
        const LONG planeRow = height - lineHeight + i;
        if (planeRow < 0 || planeRow >= height)
            continue;
        // The line is stored bottom row first, so its last stored row is the top one.
        const BYTE* in = rows + int64_t(lineHeight - 1 - i) * lineStride;
        BYTE* out = plane + int64_t(planeRow) * planeStride;
        for (LONG k = 0; k < lineWidth; ++k) {
            const LONG column = left + k;
            if (column < 0 || column >= width)
                continue;
            const BYTE* p = in + 3 * k;
            // A single non-zero byte makes the pixel 255, so the text colour is lost and the glyph
            // background has to be black to stand apart.
            out[column] = (p[0] | p[1] | p[2]) ? 255 : 0;
        }
    }
}

} // namespace

int TextGlyphIndex(unsigned char c) {
    return Set().map[c];
}

const BITMAPINFOHEADER* GetTextGlyph(int index) {
    return index >= 0 && index < TEXT_GLYPH_COUNT ? Set().glyphs[index] : nullptr;
}

bool AreTextGlyphsReady() {
    return Set().ready;
}

LONG TextGlyphWidth(const char* text) {
    LONG width = 0;
    for (const char* p = text; p && *p; ++p)
        width += Width(Glyph(static_cast<unsigned char>(*p)));
    return width;
}

void SetDisplayFontFace(const char* face) {
    // Longer names are cut to 31 characters. Glyphs already built keep the old face until the next
    // rebuild.
    std::snprintf(Set().face, sizeof(Set().face), "%s", face && *face ? face : "Arial");
}

const char* GetDisplayFontFace() {
    return Set().face;
}

void FreeGlyphs() {
    GlyphSet& set = Set();
    for (BITMAPINFOHEADER*& glyph : set.glyphs) {
        if (glyph)
            FreeDIB(glyph, kGlyphMemory);
        glyph = nullptr;
    }
    if (set.line)
        FreeDIB(set.line, kLineMemory);
    set.line = nullptr;
    set.ready = false;
}

void DrawText(int fontHeight, COLORREF textColour, COLORREF backgroundColour) {
    // Freed before the window is looked up, so after an early return the set is not ready and the
    // next paint tries again.
    FreeGlyphs();
    HWND window = GetMainFrameHwnd();
    if (!window)
        return;
    HDC windowDC = GetDC(window);
    if (!windowDC)
        return;
    HDC memory = CreateCompatibleDC(windowDC);
    if (!memory) {
        ReleaseDC(window, windowDC);
        return;
    }
    LOGFONTA description{};
    description.lfHeight = fontHeight;
    // A height of 20 asks for an average character width of 12.
    description.lfWidth = fontHeight * 3 / 5;
    description.lfCharSet = DEFAULT_CHARSET;
    std::snprintf(description.lfFaceName, sizeof(description.lfFaceName), "%s", Set().face);
    HFONT font = CreateFontIndirectA(&description);
    // Without a font the glyphs are drawn in the context's default one.
    HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
    for (int i = 0; i < TEXT_GLYPH_COUNT; ++i)
        Set().glyphs[i] = RenderGlyph(windowDC, memory, i, textColour, backgroundColour);
    // A font must not be deleted while it is selected, so the old one goes back first.
    if (oldFont)
        SelectObject(memory, oldFont);
    if (font)
        DeleteObject(font);
    DeleteDC(memory);
    ReleaseDC(window, windowDC);
    // Set even when some glyphs failed; those are null, count as width 0 and are skipped in
    // drawing.
    Set().ready = true;
}

void DrawTextToBitmap(BITMAPINFOHEADER* destination, LONG x, LONG y, LONG height, const char* text,
                      COLORREF textColour, COLORREF backgroundColour, int rebuild) {
    if (!destination || !text)
        return;
    // Glyph 1 is '0' and speaks for the height of the whole set. If it is missing, the height test
    // is skipped rather than forcing a rebuild at each call. A change of colour alone is not
    // noticed; it takes rebuild 1.
    const BITMAPINFOHEADER* zero = Set().glyphs[1];
    if (!Set().ready || (zero && Height(zero) != height) || rebuild == 1)
        DrawText(height, textColour, backgroundColour);
    const bool planar = destination->biBitCount == 12;
    if (!planar && !Plain24(destination))
        return;
    if (destination->biWidth <= 0 || destination->biHeight == 0)
        return;
    std::string shown = text;
    // Measured after the possible rebuild, since the widths belong to the current glyphs.
    LONG width = TextGlyphWidth(text);
    if (width > destination->biWidth) {
        shown = "---";
        width = 3 * Width(Glyph('-'));
    }
    if (width <= 0)
        return;
    BITMAPINFOHEADER* target = destination;
    if (planar) {
        LONG lineHeight = 0;
        for (unsigned char c : shown)
            lineHeight = std::max(lineHeight, Height(Glyph(c)));
        target = TextLine(width, lineHeight);
        if (!target)
            return;
        // The scratch line is reused, so old text must go, and the space under glyphs shorter than
        // the line has to read as black.
        std::memset(GetDIBBits(target), 0, GetDIBImageSize(target));
        y = 0;
    }
    if (x == -1)
        x = target->biWidth / 2 - width / 2;
    for (unsigned char c : shown) {
        const BITMAPINFOHEADER* glyph = Glyph(c);
        if (!glyph)
            continue;
        CopyBlock24(target, y, x, glyph, 0, 0, Height(glyph), Width(glyph));
        x += Width(glyph);
    }
    if (planar)
        LineToLuminance(destination, target);
}

// Title rendering.
#include "titles/TitleRender.h"

#include "core/AppServices.h"
#include <afx.h>
#include "core/Logger.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/EffectPoints.h"
#include "model/EffectParams.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RequesterServices.h"
#include "model/records/ProjektInfo.h"
#include "titles/TitleEffects.h"
#include "titles/TitleText.h"

#include <win32/richedit.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const char kUnit[] = "Ttl";
constexpr uint64_t kLargeBitmap = 0x2800000; // 40 MiB of 24-bit data

// Rounds half away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. A plain cast would
// cut towards zero, and floor(v + 0.5) alone would turn -2.5 into -2.
LONG Round(double v) {
    return static_cast<LONG>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// Owns one packed DIB and frees it at the end of the scope, which covers the early returns of the
// render. It must not be copied, since both copies would free the same memory.
struct PackedDib {
    BITMAPINFOHEADER* dib = nullptr;
    ~PackedDib() { FreeDIB(dib, kTitleBitmapMemoryType); }
    // Hands the DIB over to the caller and leaves the holder empty, so that the destructor no
    // longer frees it.
    BITMAPINFOHEADER* Take() {
        BITMAPINFOHEADER* d = dib;
        dib = nullptr;
        return d;
    }
    // Frees the held DIB before taking the new one. Pointers from an earlier Bits() are dead
    // afterwards, and the DIB already held must not be passed in.
    void Reset(BITMAPINFOHEADER* d) {
        FreeDIB(dib, kTitleBitmapMemoryType);
        dib = d;
    }
    BYTE* Bits() const { return GetDIBBits(dib); }
};

// The text of a range as code points.
std::u32string RangeText(HWND edit, LONG from, LONG to) {
    if (to <= from)
        return {};
    // Four bytes for each position are enough for UTF-8, plus one for the terminator: 3 positions
    // take 13 bytes. The vector starts zeroed, so a message that writes nothing yields an empty
    // text.
    std::vector<char> buffer(static_cast<size_t>(to - from) * 4 + 1);
    TEXTRANGEA tr{CHARRANGE{from, to}, buffer.data()};
    SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
    std::u32string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer.data()); *p;) {
        char32_t c = *p;
        // The lead byte gives the number of bytes that follow and the mask for its own bits. For
        // E2 82 AC, extra is 2 and the mask 0x0F, which leaves 2; the two following bytes add 6
        // bits each and give 0x20AC.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra ? (0x3F >> extra) : 0x7F;
        ++p;
        // Stops at the first byte that is no continuation byte. The terminating zero is none
        // either, so a sequence cut short can't run past the buffer.
        while (extra-- > 0 && (*p & 0xC0) == 0x80)
            c = (c << 6) | (*p++ & 0x3F);
        out.push_back(c);
    }
    return out;
}

// Uses the rich edit form of the message, where wParam points to the result. The point stays 0,0
// if the control writes nothing.
POINTL PosFromChar(HWND edit, LONG index) {
    POINTL p{0, 0};
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), index);
    return p;
}

// Works through the selection and leaves it changed. Equal positions insert the text, an empty
// text deletes the range, and FALSE keeps the change out of the undo list.
void Replace(HWND edit, LONG from, LONG to, const char* text) {
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(from), to);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

// An empty line counts as blank too, because all_of holds for an empty range. The trimming relies
// on this to remove lines that consist of a break alone.
bool IsBlank(const std::u32string& line) {
    return std::all_of(line.begin(), line.end(), [](char32_t c) { return c == U' ' || c == U'\t'; });
}

// The vertical tab is the soft line break of a rich edit, which ends a line without ending the
// paragraph.
bool IsBreak(char32_t c) {
    return c == U'\r' || c == U'\n' || c == U'\v';
}

// Both limits are allowed. A NaN fails both comparisons and is refused like any value out of
// range.
bool AspectValid(double aspect) {
    return aspect >= 0.1 && aspect <= 10.0;
}

// A string of the program's table (CString loads a resource number).
CString String(unsigned id) {
    return CString(MAKEINTRESOURCE(id));
}

} // namespace

// A null object gives white, like an object without the black flag.
COLORREF TitleBackgroundOf(const PlayListEntry* object) {
    return object && (object->ple_Flags & TTL_OBJ_BLACK_BACKGROUND) ? 0 : 0xFFFFFF;
}

// Gives 180 at 96 dpi (259200 / 96 = 2700, times 96 / 1440) and 216 at 120 dpi (311040 / 120 =
// 2592, times 120 / 1440). A dpi of zero or less is taken as 96, which also keeps the division
// from failing.
int TitleReferenceHeight(int dpi) {
    if (dpi <= 0)
        dpi = 96;
    return MulDiv((dpi < 97 ? 259200 : 311040) / dpi, dpi, 1440);
}

// This system parameter takes the type as the pointer value itself, not as the address of a
// variable. The last argument 0 neither writes the user profile nor notifies other windows.
bool SetFontSmoothingType(UINT type) {
    if (SystemParametersInfoA(SPI_SETFONTSMOOTHINGTYPE, 0, reinterpret_cast<PVOID>(static_cast<uintptr_t>(type)), 0))
        return true;
    TraceLog("%s(%ld) Failed to SPI_SETFONTSMOOTHINGTYPE to %s\n", kUnit, static_cast<int32_t>(__LINE__),
             type == FE_FONTSMOOTHINGSTANDARD ? "FE_FONTSMOOTHINGSTANDARD" : "FE_FONTSMOOTHINGCLEARTYPE");
    return false;
}

// Puts the wanted values in force and leaves the previous ones in the same variables, so a second
// call with them restores the former state. RenderTitleDIB brackets its drawing with two such
// calls.
bool SwapFontSmoothing(BOOL* smoothing, UINT* type) {
    if (!smoothing || !type)
        return false;
    const BOOL wantedSmoothing = *smoothing;
    const UINT wantedType = *type;
    BOOL current = FALSE;
    UINT currentType = FE_FONTSMOOTHINGSTANDARD;
    SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &current, 0);
    SystemParametersInfoA(SPI_GETFONTSMOOTHINGTYPE, 0, &currentType, 0);
    *smoothing = current;
    *type = currentType;
    bool ok = true;
    // Both sides are reduced to true or false first, as any non-zero BOOL means on. The system is
    // only touched when the state really differs.
    if ((wantedSmoothing != 0) != (current != 0) &&
        !SystemParametersInfoA(SPI_SETFONTSMOOTHING, wantedSmoothing ? TRUE : FALSE, nullptr, 0))
        ok = false;
    if (wantedType != currentType && !SetFontSmoothingType(wantedType) && wantedType == FE_FONTSMOOTHINGCLEARTYPE)
        ok = false;
    return ok;
}

// Copies the text between the matches unchanged and writes a new number after each "\fs": with a
// factor of 1.5, "{\fs24 Hi}" becomes "{\fs36 Hi}". The `copied` index marks how far the input has
// been taken over.
std::string ScaleRtfFontSizeText(const std::string& rtf, double factor) {
    std::string out;
    out.reserve(rtf.size() + 16);
    size_t copied = 0;
    for (size_t at = rtf.find("\\fs"); at != std::string::npos; at = rtf.find("\\fs", at + 1)) {
        // A match right after another backslash is taken as literal text, and one without a digit
        // behind it is some other control word. Both stay as they are, since `copied` doesn't move
        // and the next append includes them.
        if (at == 0 || rtf[at - 1] == '\\' || at + 3 >= rtf.size() || !std::isdigit(static_cast<unsigned char>(rtf[at + 3])))
            continue;
        // The number is collected in a double, so a long run of digits can't overflow an integer
        // before the limit below applies.
        size_t end = at + 3;
        double n = 0;
        while (end < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[end])))
            n = n * 10 + (rtf[end++] - '0');
        out.append(rtf, copied, at + 3 - copied);
        // Sizes stay within what a control word holds.
        const double scaled = std::min(n * factor, 1.0e6);
        out += std::to_string(Round(scaled));
        copied = end;
        // The search resumes at at + 1, which is the first character behind the old number.
        at = end - 1;
    }
    out.append(rtf, copied, std::string::npos);
    return out;
}

// The scaled text is complete in a string of its own before the record's text is replaced, so
// source and target never overlap. A record without text is left alone.
void ScaleRtfFontSizes(PlayListEntry* object, double factor) {
    TitleRecord* r = GetTitleRecord(object);
    if (!r || !r->rtf || r->rtfLength <= 0)
        return;
    const std::string scaled = ScaleRtfFontSizeText(std::string(r->rtf, static_cast<size_t>(r->rtfLength)), factor);
    SetTitleRecordText(r, scaled.data(), static_cast<int32_t>(scaled.size()));
}

// Takes blank lines off the end first, then off the start, one line per pass. The text is read
// anew in each pass because every deletion moves the positions.
void TrimTitleBlankLines(HWND edit) {
    for (;;) {
        const LONG n = TitleEditLength(edit);
        if (n <= 0)
            return;
        const std::u32string text = RangeText(edit, 0, n);
        size_t lastBreak = text.find_last_of(U"\r\n\v");
        const size_t start = lastBreak == std::u32string::npos ? 0 : lastBreak + 1;
        // With "A", a break and two spaces, the break is at 1 and the last line is blank, so
        // positions 1 to 4 go and "A" remains. The next pass finds a line with content and leaves
        // the loop.
        if (!IsBlank(text.substr(start)))
            break;
        // The last line with the break before it.
        Replace(edit, lastBreak == std::u32string::npos ? 0 : static_cast<LONG>(lastBreak), n, "");
    }
    // The first loop left at least one line with content, so this one ends there at the latest.
    // Here the break behind the blank line goes with it, hence the + 1.
    for (;;) {
        const LONG n = TitleEditLength(edit);
        if (n <= 0)
            return;
        const std::u32string text = RangeText(edit, 0, n);
        const size_t firstBreak = text.find_first_of(U"\r\n\v");
        if (!IsBlank(text.substr(0, firstBreak)))
            return;
        Replace(edit, 0, firstBreak == std::u32string::npos ? n : static_cast<LONG>(firstBreak) + 1, "");
    }
}

// Measures by asking the edit for character positions instead of computing text widths. The edit
// is changed on the way: its blank lines are gone for good, so the drawing that follows sees the
// same text that was measured, while the helper characters put in are taken out again.
void MeasureTitleLayout(SIZE* out, HWND edit, HDC reference, const RECT& rect, const PlayListEntry* object) {
    if (!out)
        return;
    *out = SIZE{0, 0};
    if (!edit)
        return;
    // A title that moves horizontally is laid out without wrapping, so its lines may be wider than
    // the rectangle.
    const bool horizontal = object && (object->ple_TitleMotion & PLE_TITLE_MOVES_X);
    const LONG width = rect.right - rect.left;
    // The line width is wanted in twips, 1440 to the inch: 800 pixels at 96 dpi are 12000. Without
    // a device, the line width 1 in the other branch switches wrapping off.
    if (!horizontal)
        SendMessageA(edit, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(reference),
                     MulDiv(width, 1440, GetDeviceCaps(reference, LOGPIXELSX)));
    else
        SendMessageA(edit, EM_SETTARGETDEVICE, 0, 1);
    TrimTitleBlankLines(edit);

    // The text height: the top of a line appended at the end.
    const LONG n = TitleEditLength(edit);
    // The end of the text now lies on a new empty line, whose top is the bottom of the real text.
    // The break is removed again up to the current length, whatever number of positions it takes
    // in the edit.
    Replace(edit, n, n, "\n");
    const LONG height = PosFromChar(edit, TitleEditLength(edit)).y;
    Replace(edit, n, TitleEditLength(edit), "");

    // These start values mean that nothing was measured. An empty line moves `left` but not
    // `right`, so a text of empty lines only keeps INT32_MIN and ends with a width of 0.
    LONG left = INT32_MAX, right = INT32_MIN;
    const LONG lines = static_cast<LONG>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    for (LONG i = 0; i < lines; ++i) {
        const LONG first = static_cast<LONG>(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
        if (first < 0)
            break;
        // This message takes a character index of the line, not the line number, and doesn't count
        // the break.
        const LONG length = static_cast<LONG>(SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(first), 0));
        left = std::min(left, PosFromChar(edit, first).x);
        if (length <= 0)
            continue;
        const LONG total = TitleEditLength(edit);
        const LONG after = first + length;
        // The character behind the line tells why it ended. Limiting the range to the text length
        // makes it empty at the end of the text.
        const std::u32string next = RangeText(edit, after, std::min(total, after + 1));
        LONG edge;
        if (next.empty()) {
            TraceLog("End Of Text\n");
            edge = PosFromChar(edit, after).x;
        } else if (IsBreak(next[0])) {
            TraceLog("String ends in new line\n");
            edge = PosFromChar(edit, after).x;
        } else {
            // A wrapped line: its trailing space, or a space put behind its last character.
            const std::u32string last = RangeText(edit, after - 1, after);
            if (!last.empty() && last[0] == U' ') {
                TraceLog("String ends in space\n");
                edge = PosFromChar(edit, after - 1).x;
            } else {
                TraceLog("String ends in '%c'\n", last.empty() ? '?' : static_cast<char>(last[0] & 0x7F));
                // The position `after` belongs to the next line here, so its x would say nothing
                // about this one. The inserted space stays on this line and starts where the last
                // character ends. It is removed at once, so that the indices of the remaining
                // lines still hold.
                Replace(edit, after, after, " ");
                edge = PosFromChar(edit, after).x;
                Replace(edit, after, after + 1, "");
            }
        }
        right = std::max(right, edge);
    }
    if (left == INT32_MAX || right == INT32_MIN) {
        out->cy = height;
        return;
    }
    const LONG used = right - left;
    // Wrapped text is capped at the rectangle: 620 used pixels in a width of 600 give 600. Text
    // moving horizontally keeps its full 620.
    out->cx = (used < width || horizontal) ? used : width;
    out->cy = height;
}

// May change the flags of the object's record as well as the size. When it returns early, the size
// stays as the caller passed it.
void CheckTitleHighResolution(HWND edit, PlayListEntry* object, SIZE* size) {
    TitleRecord* r = GetTitleRecord(object);
    if (!r || !size || !(r->flags & TTL_HIGH_RESOLUTION))
        return;
    const LONG lines = edit ? static_cast<LONG>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0)) : 0;
    const LONG f = (!edit || lines <= 0) ? 2 : 1;
    const SIZE scaled{f * size->cx, f * size->cy};
    // Rows of a 24-bit DIB are padded to 4 bytes: 10 pixels need 30 bytes and take 32. The 64-bit
    // arithmetic keeps large sizes from overflowing before the comparison.
    const uint64_t row = (static_cast<uint64_t>(std::max<LONG>(0, scaled.cx)) * 24 + 31) / 8 & ~uint64_t{3};
    const uint64_t bytes = row * static_cast<uint64_t>(std::labs(scaled.cy));
    if (scaled.cx > 0 && bytes > kLargeBitmap && (r->flags & TTL_FINAL_RENDER) &&
        !(r->flags & TTL_HIGH_RESOLUTION_CONFIRMED)) {
        // Only the GUI thread asks; elsewhere the normal resolution is used for this render.
        if (!IsGuiThread())
            return;
        // Answer 1 clears the flag in the record itself, so later calls return at the first test.
        // Any other answer is stored as confirmed, so this object isn't asked about again while
        // that flag stays set.
        if (AskTwoWayRemembered(String(3570).GetString(), 3572, 1089, "TitleHQRender") == 1) {
            r->flags &= ~(TTL_HIGH_RESOLUTION | TTL_HIGH_RESOLUTION_CONFIRMED);
            return;
        }
        r->flags |= TTL_HIGH_RESOLUTION_CONFIRMED;
    }
    *size = scaled;
}

// Draws in two steps: EM_FORMATRANGE lays the text out for the memory DC without drawing, and
// EM_DISPLAYBAND paints that layout into the section. The bits in outBits belong to the returned
// section and end with it. The edit keeps the colours set here, so a later pass starts from them.
HBITMAP RenderTitleDIB(BITMAPINFO* outInfo, void** outBits, HWND edit, HDC reference, SIZE layout, SIZE bitmap,
                       const PlayListEntry* object, COLORREF textColour, COLORREF background, double scale,
                       WORD bitCount) {
    if (!edit || !reference || !outInfo || !outBits || (bitCount != 24 && bitCount != 32))
        return nullptr;
    // The value -1 stands for the object's own background, because 0 is a real colour, black.
    if (background == static_cast<COLORREF>(-1))
        background = TitleBackgroundOf(object);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = display ? CreateCompatibleDC(display) : nullptr;
    if (!memory) {
        if (display)
            DeleteDC(display);
        return nullptr;
    }
    const LONG bw = static_cast<LONG>(scale * bitmap.cx), bh = static_cast<LONG>(scale * bitmap.cy);
    // The mode must be set first, since the window and viewport extents are ignored in the fixed
    // modes. A layout of 400 × 100 on a bitmap of 800 × 200 then draws each unit as two pixels.
    SetMapMode(memory, MM_ANISOTROPIC);
    SetWindowExtEx(memory, layout.cx, layout.cy, nullptr);
    SetViewportExtEx(memory, bw, bh, nullptr);

    const int dpiX = GetDeviceCaps(reference, LOGPIXELSX), dpiY = GetDeviceCaps(reference, LOGPIXELSY);
    // One reference pixel more than measured in each direction: a width of 400 at 96 dpi gives
    // 6015 twips instead of 6000. This slack keeps rounding from wrapping a line that just fitted.
    const LONG twipsW = MulDiv(layout.cx + 1, 1440, dpiX), twipsH = MulDiv(layout.cy + 1, 1440, dpiY);
    SendMessageA(edit, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(reference), twipsW);
    FORMATRANGE fr{};
    fr.hdc = memory;
    fr.hdcTarget = reference;
    fr.rc = RECT{0, 0, twipsW, twipsH};
    fr.rcPage = fr.rc;
    // The end -1 takes in the whole text.
    fr.chrg = CHARRANGE{0, -1};
    const LONG next = static_cast<LONG>(SendMessageA(edit, EM_FORMATRANGE, FALSE, reinterpret_cast<LPARAM>(&fr)));
    // `next` is the first character that found no room. The comparison allows about one position
    // for each line, and a text that doesn't fit is only traced; the drawing goes on.
    const LONG lines = static_cast<LONG>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    if (next < TitleEditLength(edit) - lines + 1)
        TraceLog("Bitmap dont fit\n");

    BOOL smoothing = object && (object->ple_Flags & TTL_OBJ_FONT_SMOOTHING) ? TRUE : FALSE;
    // Standard smoothing gives the three channels the same edge. ClearType would give each its
    // own, and TakeCoverage reads just the first one as the coverage.
    UINT type = FE_FONTSMOOTHINGSTANDARD;
    SwapFontSmoothing(&smoothing, &type);

    SendMessageA(edit, EM_SETSEL, 0, -1);
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // An automatic colour hides the explicit one, so it counts as a change. The format is only
    // written back when something differs from what the selection reports.
    bool changed = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
    cf.dwEffects &= ~CFE_AUTOCOLOR;
    cf.dwMask = CFM_COLOR;
    SendMessageA(edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(background));
    if (cf.crBackColor != background || (cf.dwEffects & CFE_AUTOBACKCOLOR)) {
        cf.crBackColor = background;
        cf.dwEffects &= ~CFE_AUTOBACKCOLOR;
        cf.dwMask |= CFM_BACKCOLOR;
        changed = true;
    }
    if (textColour != static_cast<COLORREF>(-1) && cf.crTextColor != textColour) {
        cf.crTextColor = textColour;
        changed = true;
    } else if (textColour == static_cast<COLORREF>(-1)) {
        // Without a text colour the mask drops CFM_COLOR, so the characters keep their various
        // colours and at most the background behind them is set.
        cf.dwMask &= ~CFM_COLOR;
    }
    if (changed)
        SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));

    std::memset(outInfo, 0, sizeof(BITMAPINFOHEADER));
    outInfo->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    outInfo->bmiHeader.biWidth = bw;
    // A positive height makes the section bottom-up, the row order in which the passes copy it.
    outInfo->bmiHeader.biHeight = bh;
    outInfo->bmiHeader.biPlanes = 1;
    outInfo->bmiHeader.biBitCount = bitCount;
    outInfo->bmiHeader.biCompression = BI_RGB;
    HBITMAP section = bw > 0 && bh > 0 ? CreateDIBSection(memory, outInfo, DIB_RGB_COLORS, outBits, nullptr, 0) : nullptr;
    if (section) {
        HGDIOBJ old = SelectObject(memory, section);
        if (SendMessageA(edit, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&fr.rc))) {
            // GDI may hold drawing calls back in a batch. They must be carried out before the bits
            // are read directly.
            GdiFlush();
        } else {
            // A bitmap can't be deleted while it is selected into a DC, so the old one goes back
            // first.
            SelectObject(memory, old);
            DeleteObject(section);
            section = nullptr;
            old = nullptr;
        }
        if (old)
            SelectObject(memory, old);
    }
    // The second exchange restores the system's smoothing. It is reached after a failed drawing as
    // well.
    SwapFontSmoothing(&smoothing, &type);
    // A null range makes the edit release the layout it cached for this DC. It has to happen once
    // the drawing is over and before the DC goes.
    SendMessageA(edit, EM_FORMATRANGE, FALSE, 0);
    SendMessageA(edit, EM_SETTARGETDEVICE, 0, 1);
    DeleteDC(memory);
    DeleteDC(display);
    return section;
}

namespace {

// One pass drawn into a 32-bit section; `take` makes the packed DIB of memory type 17 from its
// bottom-up rows of blue, green, red and an unused byte.
template <class Take>
BITMAPINFOHEADER* RenderPass(HWND edit, HDC reference, SIZE layout, SIZE bitmap, const PlayListEntry* object,
                             COLORREF text, COLORREF background, Take take) {
    BITMAPINFO info{};
    void* bits = nullptr;
    HBITMAP section =
        RenderTitleDIB(&info, &bits, edit, reference, layout, bitmap, object, text, background, 1.0, 32);
    if (!section)
        return nullptr;
    // `take` has to copy what it needs, because the pixels vanish with the section on the next
    // line. Its null result is passed on to the caller.
    BITMAPINFOHEADER* packed = take(info.bmiHeader, static_cast<const BYTE*>(bits));
    DeleteObject(section);
    return packed;
}

// The colour pass: 24-bit rows, padded to 4 bytes.
BITMAPINFOHEADER* TakeColour(const BITMAPINFOHEADER& section, const BYTE* bits) {
    const LONG w = section.biWidth, h = section.biHeight;
    BITMAPINFOHEADER* dib = AllocDIB(w, h, 24, kTitleBitmapMemoryType);
    if (!dib)
        return nullptr;
    BYTE* out = GetDIBBits(dib);
    // Five pixels are 15 bytes and take a row of 16. The 32-bit source rows need no padding, so
    // they are simply w * 4 bytes apart.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    for (LONG y = 0; y < h; ++y) {
        const BYTE* p = bits + static_cast<size_t>(y) * w * 4;
        BYTE* q = out + static_cast<size_t>(y) * stride;
        for (LONG x = 0; x < w; ++x, p += 4, q += 3)
            q[0] = p[0], q[1] = p[1], q[2] = p[2];
        // `q` now stands behind the last pixel. Clearing the padding keeps undefined bytes out of
        // the picture.
        std::memset(q, 0, stride - static_cast<size_t>(w) * 3);
    }
    return dib;
}

// The mask pass: its first channel is the coverage on black, its complement on white.
BITMAPINFOHEADER* TakeCoverage(const BITMAPINFOHEADER& section, const BYTE* bits, bool black) {
    const LONG w = section.biWidth, h = section.biHeight;
    BITMAPINFOHEADER* dib = AllocDIB(w, h, 8, kTitleBitmapMemoryType);
    if (!dib)
        return nullptr;
    BYTE* out = GetDIBBits(dib);
    const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
    // White text on black already has the coverage as its brightness, so XOR with 0 keeps it.
    // Black text on white is inverted: an edge pixel of 64 becomes 191, and full black becomes
    // 255.
    const BYTE flip = black ? 0 : 0xFF;
    for (LONG y = 0; y < h; ++y) {
        const BYTE* p = bits + static_cast<size_t>(y) * w * 4;
        BYTE* q = out + static_cast<size_t>(y) * stride;
        for (LONG x = 0; x < w; ++x)
            q[x] = static_cast<BYTE>(p[4 * x] ^ flip);
        std::memset(q + w, 0, stride - static_cast<size_t>(w));
    }
    return dib;
}

void Fail(const char* what, int line) {
    TraceLog("%s(%ld) CreateBitmapFromRTF:  ERROR - %s\n", kUnit, static_cast<int32_t>(line), what);
}

} // namespace

IWOXVideoFrame* CreateBitmapFromRTF(PlayListEntry* object, LONG width, LONG height, double aspect, HWND edit) {
    return CreateBitmapFromRTFWithPass(object, width, height, aspect, edit, nullptr);
}

// Text and sizes run through one chain: fonts scaled to the output height, layout measured in
// square pixels, two passes drawn from the same edit, both bitmaps brought to output pixels and
// trimmed, then the effects. Colour and alpha must keep the same size throughout, so each step
// changes both or neither.
IWOXVideoFrame* CreateBitmapFromRTFWithPass(PlayListEntry* object, LONG width, LONG height, double aspect,
                                            HWND edit, BITMAPINFOHEADER** colourPass) {
    // Cleared before the checks, so that the caller finds null after any failure.
    if (colourPass)
        *colourPass = nullptr;
    if (!object) {
        Fail("PLE is NULL", __LINE__);
        return nullptr;
    }
    const TitleRecord* record = GetTitleRecord(object);
    if (!record) {
        Fail("PLE has no title data", __LINE__);
        return nullptr;
    }
    if (width < 1 || height < 1 || !AspectValid(aspect)) {
        Fail("invalid render parameters (invalis res or aspect ratio)", __LINE__);
        return nullptr;
    }
    if (!edit)
        edit = GetTitleWorkEdit();
    if (!edit) {
        Fail("no rich edit ctrl", __LINE__);
        return nullptr;
    }
    // The record is read once: the render works on its own copy of the settings and the text.
    TitleRecord settings = *record;
    // The copied record would otherwise still point to the object's own text.
    settings.rtf = nullptr;
    settings.rtfLength = 0;
    const std::string rtf = record->rtf ? std::string(record->rtf, static_cast<size_t>(record->rtfLength)) : "";

    HDC reference = GetDC(edit);
    // Square pixels.
    double W = width, H = height;
    // The layout is enlarged along one axis until its pixels are square. For 720 × 576 at 16:9 the
    // pixel aspect is 1.422, so W becomes 1024, H stays 576, sx is 1.422 and sy is 1. These two
    // factors bring the result back to output pixels later.
    const double pixelAspect = aspect / (static_cast<double>(width) / height);
    if (pixelAspect > 1)
        W = Round(width * pixelAspect);
    else if (pixelAspect < 1)
        H = Round(height / pixelAspect);
    const double sx = W / width, sy = H / height;
    const int d = TitleReferenceHeight(GetDeviceCaps(reference, LOGPIXELSY));

    LONG layoutW = static_cast<LONG>(W), layoutH = static_cast<LONG>(H);
    if (const ProjektInfo* a = FindArrangementOfObject(object))
        if (a->pi_AntiCropOn && IsObjectEffectActive(object, RFX_ANTI_CROPPING, 0)) {
            // Each unit of the two margins together takes half a percent off: a sum of 20 turns a
            // width of 1920 into 1728, so the text wraps earlier.
            const int m = a->pi_AntiCropMargins[0] + a->pi_AntiCropMargins[2];
            const int n = a->pi_AntiCropMargins[1] + a->pi_AntiCropMargins[3];
            if (m > 0)
                layoutW = Round((1 - m * 0.005) * layoutW);
            if (n > 0)
                layoutH = Round((1 - n * 0.005) * layoutH);
        }

    // Font sizes are meant for the reference height. With an H of 1080 and a reference of 180 the
    // factor is 6, and "\fs24" becomes "\fs144".
    const std::string scaled = ScaleRtfFontSizeText(rtf, H / d);
    StreamTextIntoEdit(edit, scaled.data(), scaled.size(), SF_RTF);

    SIZE measured{};
    MeasureTitleLayout(&measured, edit, reference, RECT{0, 0, layoutW, layoutH}, object);
    // A title of blank lines only has the width 0 and ends here without a frame. The reference DC
    // must be released on this way out too.
    if (measured.cx <= 0 || measured.cy <= 0) {
        ReleaseDC(edit, reference);
        return nullptr;
    }
    SIZE bitmap = measured;
    CheckTitleHighResolution(edit, object, &bitmap);
    // Drawn in the measured extent, mapped onto the bitmap (twice as large in high resolution).
    const SIZE layout = measured;
    const COLORREF background = TitleBackgroundOf(object);
    const bool black = background == 0;

    PackedDib colour, alpha;
    // The colour pass has to come first: the mask pass overwrites the text's own colours in the
    // edit with a single one.
    colour.dib = RenderPass(edit, reference, layout, bitmap, object, static_cast<COLORREF>(-1),
                            static_cast<COLORREF>(-1), TakeColour);
    if (colour.dib)
        alpha.dib = RenderPass(edit, reference, layout, bitmap, object, black ? 0xFFFFFF : 0, black ? 0 : 0xFFFFFF,
                               [black](const BITMAPINFOHEADER& section, const BYTE* bits) {
                                   return TakeCoverage(section, bits, black);
                               });
    ReleaseDC(edit, reference);
    if (!colour.dib || !alpha.dib)
        return nullptr;

    // Back from square to output pixels: 512 measured pixels with an sx of 1.422 give 360. The
    // lower limit of 1 keeps a very thin title from vanishing.
    const LONG outW = std::max<LONG>(1, Round(measured.cx / sx)), outH = std::max<LONG>(1, Round(measured.cy / sy));
    if (outW != colour.dib->biWidth || outH != colour.dib->biHeight) {
        BITMAPINFOHEADER* c = ResizeDIB(colour.dib, colour.Bits(), outW, outH, false);
        BITMAPINFOHEADER* a = c ? ResizeDIB(alpha.dib, alpha.Bits(), outW, outH, false) : nullptr;
        // Both are replaced or neither, as the steps below expect colour and alpha of equal size.
        // If one resize fails, the render goes on with the bitmaps as drawn.
        if (c && a) {
            colour.Reset(c);
            alpha.Reset(a);
        } else {
            FreeDIB(c, kTitleBitmapMemoryType);
        }
    }
    // Shadow and depth distances follow the same conversion, otherwise they would look stretched
    // against the text. Only the local settings change, not the object's record.
    settings.shadowX = Round(settings.shadowX / sx);
    settings.depth3DX = Round(settings.depth3DX / sx);
    settings.shadowY = Round(settings.shadowY / sy);
    settings.depth3DY = Round(settings.depth3DY / sy);

    BITMAPINFOHEADER *trimmedColour = nullptr, *trimmedAlpha = nullptr;
    if (TrimTitleBitmaps(settings, &trimmedColour, &trimmedAlpha, colour.dib, colour.Bits(), alpha.dib, alpha.Bits(),
                         background)) {
        colour.Reset(trimmedColour);
        alpha.Reset(trimmedAlpha);
    }
    // Copied at this point because the next two steps work on the same pixels and the caller wants
    // them as drawn on the background.
    if (colourPass)
        *colourPass = DuplicateDIB(colour.dib, colour.Bits(), kTitleBitmapMemoryType);
    RemovePremultiplication(colour.dib, colour.Bits(), alpha.dib, alpha.Bits(), background);
    RenderTitleEffects(settings, colour.dib, colour.Bits(), alpha.dib, alpha.Bits());

    IWOXVideoFrame* frame = NewVideoFrame(colour.dib, alpha.dib, -1.0, 0, true, kTitleBitmapMemoryType);
    if (!frame)
        return nullptr;
    // The frame holds both DIBs from here on, so the holders let go of them. Had no frame been
    // made, the return above would have freed them.
    colour.Take();
    alpha.Take();
    return frame;
}

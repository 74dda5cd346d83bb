// The rich edit control of version 2.0 ("RichEdit20A") and its built-in module "RICHED20.DLL":
// a rich text document (rtf_document.h) laid out in lines with the GDI's fonts, shown in the
// window, streamed as RTF or text, and measured and drawn range by range into any DC.
#include "ctl_internal.h"
#include "rtf_document.h"

#include "win32/richedit.h"
#include "win32/sysinfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

namespace {

using win32::rtf::CharFormat;
using win32::rtf::Document;
using win32::rtf::kLineBreak;
using win32::rtf::kParagraphMark;
using win32::rtf::ParaFormat;

// What a stream that is not RTF, or is too long, answers in EDITSTREAM::dwError.
constexpr DWORD kStreamFormatError = 0x80004005u;
// StreamIn gathers the whole stream in memory before reading it, and this caps it at 256 MiB; a
// longer stream is refused and the document stays as it was.
constexpr size_t kMaxStreamBytes = size_t{256} << 20;
// Half an inch, 48 pixels at 96 dpi; tabs advance to multiples of it.
constexpr int kDefaultTabTwips = 720;

// ---------------------------------------------------------------------------------------------
// Layout: lines of the document in pixels of one resolution.

struct Line {
    size_t start = 0, end = 0; // [start, end): its characters, the ending mark or break included
    // top counts pixels from the top of the layout, ascent from the line's own top down to its
    // baseline.
    int top = 0, height = 0, ascent = 0;
};

// Lines follow one another without gaps: one starts where the line before it ends. The layout
// holds positions but no text, so it fits only the state of the document it was made from.
struct Layout {
    int dpiX = 96, dpiY = 96;
    std::vector<Line> lines;
    std::vector<int> x; // x[cp]: left edge of each character (and x[size]: the end) in pixels
    int height = 0;
};

int TwipsToPixels(long long twips, int dpi) {
    // An inch has 1440 twips. Half of that is added away from zero before the division, which
    // rounds to the nearest pixel on both sides of zero: at 96 dpi 100 twips give 10320 / 1440 =
    // 7, and -100 give -7.
    return static_cast<int>((twips * dpi + (twips >= 0 ? 720 : -720)) / 1440);
}

// The quality of fonts that ask for none: the calling thread's font smoothing.
BYTE DefaultQuality() {
    BOOL smoothing = TRUE;
    SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &smoothing, 0);
    return smoothing ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY;
}

HFONT CreateFormatFont(const CharFormat& cf, int dpiY, BYTE quality) {
    // At least one pixel, since a height of 0 would make GDI choose a default size. The minus sign
    // below asks for the character height, without internal leading.
    const int pixels = std::max(1, TwipsToPixels(cf.heightTwips, dpiY));
    return CreateFontA(-pixels, 0, 0, 0, cf.bold ? FW_BOLD : FW_NORMAL, cf.italic ? TRUE : FALSE,
                       (cf.underline || cf.link) ? TRUE : FALSE, cf.strike ? TRUE : FALSE, cf.charset, 0, 0, quality,
                       cf.pitchAndFamily, cf.face.c_str());
}

// The fonts of one pass over a DC, one for each format used, selected in turn.
class FontSet {
public:
    // Fonts are cached by format index, so a set must not be kept across a change to the
    // document's formats, and the DC has to outlast it.
    FontSet(HDC dc, int dpiY, BYTE quality) : dc_(dc), dpiY_(dpiY), quality_(quality) {}
    ~FontSet() {
        // The DC's own font goes back before the set's fonts are deleted, because a font must not
        // be deleted while it is selected. old_ is null if nothing was selected.
        if (old_)
            SelectObject(dc_, old_);
        for (auto& [k, f] : fonts_)
            DeleteObject(f.font);
    }
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    struct Entry {
        HFONT font = nullptr;
        TEXTMETRICA tm{};
        std::vector<int> latin; // advances of code points below 256 (-1: not read yet)
        std::unordered_map<char32_t, int> others;
    };
    // The advance of a code point in the format's font (control characters take none).
    int advance(const Document& doc, int format, char32_t cp) {
        // Selecting comes first because GetCharWidth32A measures with the font the DC holds. The
        // cast drops a const that select() put on an entry of the non-const map, so that the width
        // caches can be filled.
        Entry& e = const_cast<Entry&>(select(doc, format));
        if (cp < 0x20)
            return 0;
        if (cp < 256) {
            // The table is made on first need, so a format that is selected for its metrics alone
            // takes no room for widths.
            if (e.latin.empty())
                e.latin.assign(256, -1);
            int& w = e.latin[cp];
            if (w < 0) { // measured on first use: a glyph is rendered to be measured
                INT got = 0;
                GetCharWidth32A(dc_, cp, cp, &got);
                w = got;
            }
            return w;
        }
        auto it = e.others.find(cp);
        if (it == e.others.end()) {
            INT w = 0;
            GetCharWidth32A(dc_, cp, cp, &w);
            it = e.others.emplace(cp, w).first;
        }
        return it->second;
    }
    const Entry& select(const Document& doc, int format) {
        auto it = fonts_.find(format);
        if (it == fonts_.end()) {
            Entry e;
            e.font = CreateFormatFont(doc.format(format), dpiY_, quality_);
            HGDIOBJ prev = SelectObject(dc_, e.font);
            // Remembers the DC's own font once; later selections return one of the set's fonts.
            if (!old_)
                old_ = prev;
            GetTextMetricsA(dc_, &e.tm);
            // std::map leaves its elements in place when others are added, so references handed
            // out earlier stay valid.
            it = fonts_.emplace(format, e).first;
            current_ = format;
            return it->second;
        }
        if (current_ != format) {
            HGDIOBJ prev = SelectObject(dc_, it->second.font);
            if (!old_)
                old_ = prev;
            current_ = format;
        }
        return it->second;
    }

private:
    HDC dc_;
    int dpiY_;
    BYTE quality_;
    HGDIOBJ old_ = nullptr;
    int current_ = -1;
    std::map<int, Entry> fonts_;
};

bool IsBreakable(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Lays the document out for the DC (its fonts at dpiY). wrapWidth <= 0: lines are never wrapped;
// alignWidth is the width lines are aligned in.
Layout LayOut(const Document& doc, HDC dc, int dpiX, int dpiY, int wrapWidth, int alignWidth) {
    // Works paragraph by paragraph: advances of the characters first, then lines cut by width,
    // then height and alignment of the line, then the left edges in L.x. Tabs are measured during
    // the cutting, since their width depends on where they stand.
    Layout L;
    L.dpiX = dpiX;
    L.dpiY = dpiY;
    const std::u32string& t = doc.text();
    L.x.assign(t.size() + 1, 0);
    std::vector<int> adv(t.size(), 0);
    FontSet fonts(dc, dpiY, DefaultQuality());
    // At least 1, because it is used as a modulus below.
    const int tabStop = std::max(1, TwipsToPixels(kDefaultTabTwips, dpiX));
    int y = 0;
    for (size_t p = 0, s = 0; p < doc.paragraphCount(); ++p) {
        size_t m = t.find(kParagraphMark, s);
        if (m == std::u32string::npos)
            m = t.size();
        // Advances, a run of one format at a time.
        for (size_t i = s; i < m;) {
            size_t j = i;
            const int f = doc.formatIndexAt(i);
            while (j < m && doc.formatIndexAt(j) == f && t[j] != U'\t' && t[j] != kLineBreak)
                ++j;
            if (j == i) {
                ++i; // tabs and breaks are measured below
                continue;
            }
            for (size_t k = i; k < j; ++k)
                adv[k] = fonts.advance(doc, f, t[k]);
            i = j;
        }
        const ParaFormat& pf = doc.para(p);
        const int startIndent = TwipsToPixels(pf.startIndent, dpiX);
        const int rightIndent = TwipsToPixels(pf.rightIndent, dpiX);
        const int firstOffset = TwipsToPixels(pf.firstOffset, dpiX);
        const size_t paraEnd = m < t.size() ? m + 1 : m;
        size_t ls = s;
        bool firstLine = true;
        do {
            // A negative first-line offset makes a hanging indent; the sum is held at 0 so that
            // the indent does not reach left of the layout.
            const int indent = std::max(0, startIndent + (firstLine ? firstOffset : 0));
            // INT_MAX stands for no wrapping. Indents wider than the wrapping width still leave
            // one pixel, and the line then takes one character at a time.
            const int avail = wrapWidth > 0 ? std::max(1, wrapWidth - indent - rightIndent) : INT_MAX;
            // Characters of the line: up to a break, the mark, or the width.
            size_t le = ls;
            int w = 0;
            size_t lastSpace = SIZE_MAX;
            bool forced = false;
            while (le < m) {
                const char32_t c = t[le];
                int a = adv[le];
                // A tab reaches to the next stop counted from the layout's left edge, indent
                // included: with stops of 48 pixels and 50 used, it takes 48 - 50 % 48 = 46 and
                // ends at 96. It is at least one pixel wide.
                if (c == U'\t')
                    a = adv[le] = tabStop - (indent + w) % tabStop;
                if (c == kLineBreak) {
                    ++le;
                    forced = true;
                    break;
                }
                // Blanks may run over the edge. le > ls gives the line at least one character
                // however narrow it is, without which the loop would not advance. The line is cut
                // behind its last blank, or inside the word if it has none.
                if (w + a > avail && le > ls && !IsBreakable(c)) {
                    if (lastSpace != SIZE_MAX)
                        le = lastSpace + 1;
                    break;
                }
                w += a;
                if (IsBreakable(c))
                    lastSpace = le;
                ++le;
            }
            while (le < m && t[le] == U' ')
                ++le; // spaces after a wrap hang at the line's end
            // A break that ends the paragraph is followed by one more line, which holds at most
            // the mark, so a forced end does not count as the last line. The last line takes in
            // the paragraph mark.
            const bool last = le >= m && !forced;
            const size_t lineEnd = last ? paraEnd : le;
            // Height and width of the line.
            int ascent = 0, descent = 0;
            auto measureFormat = [&](int f) {
                const auto& e = fonts.select(doc, f);
                ascent = std::max<int>(ascent, e.tm.tmAscent);
                descent = std::max<int>(descent, e.tm.tmDescent);
            };
            // A format is measured where it differs from that of the character before; SIZE_MAX
            // stands for none yet, so the first character is measured.
            for (size_t k = ls, last = SIZE_MAX; k < lineEnd; ++k) {
                const auto f = static_cast<size_t>(doc.formatIndexAt(k));
                if (f != last)
                    measureFormat(static_cast<int>(f));
                last = f;
            }
            // A line without characters still needs a height and gets it from the format before
            // it.
            if (ls == lineEnd)
                measureFormat(doc.formatBefore(ls));
            // pen is the full width, ink the width up to the last visible character, so trailing
            // blanks do not push centred or right-aligned text to the left. With room 200 and ink
            // 120, centred text moves right by 40.
            int ink = 0, pen = 0;
            for (size_t k = ls; k < lineEnd && k < m; ++k) {
                pen += t[k] == kLineBreak ? 0 : adv[k];
                if (!IsBreakable(t[k]) && t[k] != kLineBreak)
                    ink = pen;
            }
            int left = indent;
            // Unwrapped lines are aligned in alignWidth. Text wider than the room stays at the
            // indent instead of moving left of it.
            const int room = (wrapWidth > 0 ? wrapWidth : alignWidth) - indent - rightIndent;
            if (pf.align == win32::rtf::Align::Center)
                left += std::max(0, (room - ink) / 2);
            else if (pf.align == win32::rtf::Align::Right)
                left += std::max(0, room - ink);
            int x = left;
            // Marks and breaks take no width, so the position of a mark is also the right end of
            // the text in front of it.
            for (size_t k = ls; k < lineEnd; ++k) {
                L.x[k] = x;
                if (k < m && t[k] != kLineBreak)
                    x += adv[k];
            }
            L.x[lineEnd] = x; // the next line's start sets its own
            L.lines.push_back(Line{ls, lineEnd, y, ascent + descent, ascent});
            y += ascent + descent;
            ls = lineEnd;
            firstLine = false;
            if (last)
                break;
        } while (true);
        // The next paragraph begins behind the mark. If the search found no mark, the text is used
        // up and the loop ends.
        s = m + 1;
        if (m >= t.size())
            break;
    }
    // The end position: after the last character of the last line.
    if (!L.lines.empty()) {
        const Line& ln = L.lines.back();
        int x = ln.start < t.size() ? L.x[ln.start] : L.x[t.size()];
        if (ln.start == ln.end) {
            // An empty last line: its aligned left edge.
            x = L.x[t.size()];
        } else {
            for (size_t k = ln.start; k < ln.end; ++k)
                if (t[k] != kLineBreak && t[k] != kParagraphMark)
                    x = L.x[k] + adv[k];
        }
        L.x[t.size()] = x;
    }
    L.height = y;
    return L;
}

// Binary search for the last line whose start is not behind cp. With lines [0, 5) and [5, 9),
// position 5 belongs to the second line, and so does the end position 9. Callers use the result as
// an index, so the layout must have at least one line.
size_t LineOf(const Layout& L, size_t cp) {
    size_t lo = 0, hi = L.lines.size();
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (L.lines[mid].start <= cp)
            lo = mid;
        else
            hi = mid;
    }
    // A character at the start of a line belongs to it, even when the line before it is empty.
    while (lo + 1 < L.lines.size() && L.lines[lo].end <= cp && L.lines[lo + 1].start <= cp)
        ++lo;
    return lo;
}

// Every drawing call into a DIB that is not of 32 bits converts the whole picture: a band of
// many runs is drawn into a 32-bit copy under the same mapping and copied back once. `band` is in
// the DC's logical units; the band is copied in first unless the drawing covers it.
template <class F> void DrawThroughBuffer(HDC dc, const RECT& band, bool covers, F draw) {
    DIBSECTION ds{};
    HGDIOBJ bmp = GetCurrentObject(dc, OBJ_BITMAP);
    // GetObjectA fills a whole DIBSECTION only for a DIB section; other bitmaps answer a smaller
    // size and are drawn to directly.
    if (!bmp || GetObjectA(bmp, sizeof ds, &ds) != static_cast<int>(sizeof ds) || ds.dsBm.bmBitsPixel == 32) {
        draw(dc);
        return;
    }
    // The DC's mapping may flip an axis, so the corners are put in order after their conversion to
    // device pixels.
    POINT corners[2] = {{band.left, band.top}, {band.right, band.bottom}};
    LPtoDP(dc, corners, 2);
    RECT dev{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
             std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    const RECT whole{0, 0, ds.dsBm.bmWidth, ds.dsBm.bmHeight};
    // A band outside the bitmap has nothing to show; past this point width and height are above
    // zero.
    if (!IntersectRect(&dev, &dev, &whole))
        return;
    const int w = dev.right - dev.left, h = dev.bottom - dev.top;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP copy = mem ? CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!copy) {
        // Without a copy the drawing goes straight to the DC, which costs time but no output.
        if (mem)
            DeleteDC(mem);
        draw(dc);
        return;
    }
    HGDIOBJ old = SelectObject(mem, copy);
    // The transfer works in device pixels, so the DC gets a one-to-one mapping for it. That is
    // undone at once, because the code below reads the caller's mapping from this DC.
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    // What lies under the text is fetched first: the drawing may leave parts of the band
    // untouched, and the whole rectangle is copied back.
    if (!covers)
        BitBlt(mem, 0, 0, w, h, dc, dev.left, dev.top, SRCCOPY);
    RestoreDC(dc, saved);
    // The copy's mapping: the DC's, moved by the band's device corner.
    SIZE we{}, ve{};
    POINT wo{}, vo{};
    GetWindowExtEx(dc, &we);
    GetViewportExtEx(dc, &ve);
    GetWindowOrgEx(dc, &wo);
    GetViewportOrgEx(dc, &vo);
    SetMapMode(mem, GetMapMode(dc));
    // Extents can be set in these two modes only; the others have fixed ones. The window extent
    // goes first, as MM_ISOTROPIC requires.
    if (GetMapMode(dc) == MM_ANISOTROPIC || GetMapMode(dc) == MM_ISOTROPIC) {
        SetWindowExtEx(mem, we.cx, we.cy, nullptr);
        SetViewportExtEx(mem, ve.cx, ve.cy, nullptr);
    }
    SetWindowOrgEx(mem, wo.x, wo.y, nullptr);
    // If the band starts at device column 100, the origin moves by -100, and what would land in
    // column 100 of the DC lands in column 0 of the copy.
    SetViewportOrgEx(mem, vo.x - dev.left, vo.y - dev.top, nullptr);
    // The copy takes over the mapping alone. Font, colours and text alignment are those of a new
    // DC, so `draw` must set what it relies on, as DrawLinesDirect does. What it draws outside the
    // band does not reach the DC.
    draw(mem);
    SetMapMode(mem, MM_TEXT);
    SetWindowOrgEx(mem, 0, 0, nullptr);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    const int saved2 = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    BitBlt(dc, dev.left, dev.top, w, h, mem, 0, 0, SRCCOPY);
    RestoreDC(dc, saved2);
    // The old bitmap goes back first, because a bitmap must not be deleted while it is selected
    // into a DC.
    SelectObject(mem, old);
    DeleteObject(copy);
    DeleteDC(mem);
}

// Draws lines [first, last) of a layout into a DC: (ox, oy) is where the first line's top-left
// lands in the DC's logical units, each layout pixel spanning sx by sy of them. The band is
// filled with `background` unless it is CLR_INVALID.
void DrawLinesDirect(HDC dc, const Document& doc, const Layout& L, size_t first, size_t last, int ox, int oy,
                     double sx, double sy, const RECT* band, COLORREF background, const std::vector<bool>* links) {
    if (band && background != CLR_INVALID) {
        HBRUSH b = CreateSolidBrush(background);
        FillRect(dc, band, b);
        DeleteObject(b);
    }
    if (first >= last)
        return;
    const int dcDpiY = GetDeviceCaps(dc, LOGPIXELSY) > 0 ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    // Fonts in the DC's logical units: the layout's pixel sizes scaled.
    const double fontScale = sy * L.dpiY / dcDpiY;
    // The DC's own resolution cancels out, which leaves sy * L.dpiY. A layout at 600 dpi shown at
    // 96 dpi has sy = 0.16, and its fonts are made for 96 dpi.
    FontSet fonts(dc, static_cast<int>(dcDpiY * fontScale + 0.5), DefaultQuality());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const COLORREF oldColour = GetTextColor(dc);
    const std::u32string& t = doc.text();
    // Tops count from the start of the layout; taking off the first line's top makes that line
    // land at oy, also on later pages.
    const int top0 = L.lines[first].top;
    std::string utf8;
    for (size_t li = first; li < last; ++li) {
        const Line& ln = L.lines[li];
        // Kept as a double and rounded where it is used, so that rounding errors do not add up
        // from line to line.
        const double lineTop = oy + (ln.top - top0) * sy;
        for (size_t i = ln.start; i < ln.end;) {
            const int f = doc.formatIndexAt(i);
            const bool link = links && (*links)[i];
            size_t j = i;
            // A run ends where the format or the link state changes, and at tabs, breaks and
            // marks, for which no text is put out. The next run starts at its own place from the
            // layout, so small differences between scaled and measured widths do not build up
            // along the line.
            while (j < ln.end && doc.formatIndexAt(j) == f && t[j] != U'\t' && t[j] != kLineBreak &&
                   t[j] != kParagraphMark && (!links || (*links)[j] == link))
                ++j;
            if (j == i) {
                ++i;
                continue;
            }
            const CharFormat& cf = doc.format(f);
            const int x0 = ox + static_cast<int>(L.x[i] * sx + 0.5);
            const int x1 = ox + static_cast<int>((j < t.size() ? L.x[j] : L.x[t.size()]) * sx + 0.5);
            if (cf.back != win32::rtf::kAutoColour) {
                RECT r{x0, static_cast<int>(lineTop + 0.5), x1, static_cast<int>(lineTop + ln.height * sy + 0.5)};
                HBRUSH b = CreateSolidBrush(cf.back);
                FillRect(dc, &r, b);
                DeleteObject(b);
            }
            fonts.select(doc, f);
            // Link blue goes before the format's own colour. The automatic colour is looked up
            // while drawing and so follows the system setting.
            SetTextColor(dc, (link || cf.link)                          ? RGB(0, 0, 255)
                             : cf.colour == win32::rtf::kAutoColour ? GetSysColor(COLOR_WINDOWTEXT)
                                                                    : cf.colour);
            utf8 = win32::rtf::ToUtf8(std::u32string_view(t).substr(i, j - i));
            // A positive offset raises the text above the line's baseline, a negative one lowers
            // it. It is in layout pixels like the ascent, so both are scaled together.
            const double baseline = lineTop + (ln.ascent - TwipsToPixels(cf.offsetTwips, L.dpiY)) * sy;
            TextOutA(dc, x0, static_cast<int>(baseline + 0.5), utf8.data(), static_cast<int>(utf8.size()));
            i = j;
        }
    }
    // The DC may belong to a caller, so the attributes changed above go back to what they were.
    SetTextColor(dc, oldColour);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
}

// The same through a 32-bit copy of the band where that is quicker.
void DrawLines(HDC dc, const Document& doc, const Layout& L, size_t first, size_t last, int ox, int oy, double sx,
               double sy, const RECT* band, COLORREF background, const std::vector<bool>* links) {
    // Without a band there are no bounds for a copy, so the lines go to the DC directly, as they
    // do for Paint.
    if (!band) {
        DrawLinesDirect(dc, doc, L, first, last, ox, oy, sx, sy, band, background, links);
        return;
    }
    // A background colour fills the whole band, which spares copying the old picture in first.
    DrawThroughBuffer(dc, *band, background != CLR_INVALID, [&](HDC target) {
        DrawLinesDirect(target, doc, L, first, last, ox, oy, sx, sy, band, background, links);
    });
}

// Code points of a detected address (http://, https://, www.), up to a blank.
std::vector<bool> DetectLinks(const std::u32string& text) {
    // One flag for each character, indexed by document position as DrawLinesDirect expects. The
    // match is case-sensitive, and punctuation in front of the next blank counts as part of the
    // address.
    std::vector<bool> link(text.size(), false);
    auto startsWith = [&](size_t i, const char* p) {
        for (size_t k = 0; p[k]; ++k)
            if (i + k >= text.size() || text[i + k] != static_cast<char32_t>(p[k]))
                return false;
        return true;
    };
    auto blank = [](char32_t c) { return c == ' ' || c == '\t' || c == kParagraphMark || c == kLineBreak; };
    for (size_t i = 0; i < text.size(); ++i) {
        // An address is recognised only at the start of a word, so a prefix in the middle of a
        // longer word is left alone.
        if (i > 0 && !blank(text[i - 1]))
            continue;
        if (startsWith(i, "http://") || startsWith(i, "https://") || startsWith(i, "www.")) {
            size_t e = i;
            while (e < text.size() && !blank(text[e]))
                link[e++] = true;
            // i now stands on the blank behind the address, or at the end of the text. The loop's
            // step passes the blank, and the next word is still seen to follow one.
            i = e;
        }
    }
    return link;
}

// ---------------------------------------------------------------------------------------------
// The control's state.

struct FormattedRange {
    // Written by FormatRange and drawn by DisplayBand: lines [firstLine, lastLine) of a layout
    // made for the target device. The DC is the caller's and must still exist when a band is
    // drawn.
    Layout layout;
    size_t firstLine = 0, lastLine = 0;
    HDC hdc = nullptr;
    RECT rc{};
};

struct RichState {
    HWND hwnd = nullptr;
    Document doc;
    // Positions count characters of the document, a paragraph mark as one. SetSelection keeps 0 <=
    // selMin <= selMax <= length; code that sets these directly has to keep to that as well.
    LONG selMin = 0, selMax = 0;
    std::optional<int> insertion; // the format of text typed at an empty selection
    BOOL autoUrl = FALSE;
    BOOL readOnly = FALSE;
    COLORREF background = RGB(255, 255, 255);
    DWORD eventMask = ENM_NONE;
    LONG targetLineWidth = 0; // twips; 0: the formatting rectangle's width, 1: never wrap
    int targetDpiX = 0;       // of the target device, 0: the screen's
    std::optional<RECT> formatRect;
    // Emptied when the text, its formats, the window size or the wrapping width changes;
    // ViewLayout builds it again when it is next needed.
    std::optional<Layout> view;
    std::unique_ptr<FormattedRange> range;
    LONG textLimit = 0x7FFFFFFF;
};

CHARFORMAT2A ToCharFormat2(const CharFormat& cf) {
    CHARFORMAT2A out{};
    out.cbSize = sizeof out;
    out.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK | CFM_SIZE |
                 CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET | CFM_WEIGHT | CFM_BACKCOLOR;
    out.dwEffects = (cf.bold ? CFE_BOLD : 0) | (cf.italic ? CFE_ITALIC : 0) | (cf.underline ? CFE_UNDERLINE : 0) |
                    (cf.strike ? CFE_STRIKEOUT : 0) | (cf.protect ? CFE_PROTECTED : 0) | (cf.link ? CFE_LINK : 0) |
                    (cf.colour == win32::rtf::kAutoColour ? CFE_AUTOCOLOR : 0) |
                    (cf.back == win32::rtf::kAutoColour ? CFE_AUTOBACKCOLOR : 0);
    out.yHeight = cf.heightTwips;
    out.yOffset = cf.offsetTwips;
    // An automatic colour is reported twice, by its effect flag above and here as the colour it
    // stands for at the moment.
    out.crTextColor = cf.colour == win32::rtf::kAutoColour ? GetSysColor(COLOR_WINDOWTEXT) : cf.colour;
    out.crBackColor = cf.back == win32::rtf::kAutoColour ? GetSysColor(COLOR_WINDOW) : cf.back;
    out.bCharSet = cf.charset;
    out.bPitchAndFamily = cf.pitchAndFamily;
    // Cuts a long face name to the size of the field and ends it with a zero.
    std::snprintf(out.szFaceName, sizeof out.szFaceName, "%s", cf.face.c_str());
    out.wWeight = static_cast<WORD>(cf.bold ? FW_BOLD : FW_NORMAL);
    return out;
}

// The fields of `from` its mask names, written over `to`.
void Merge(CharFormat& to, const CHARFORMAT2A& from) {
    const DWORD m = from.dwMask;
    if (m & CFM_BOLD)
        to.bold = (from.dwEffects & CFE_BOLD) != 0;
    // Comes after CFM_BOLD, so the weight decides when the mask names both: the bold effect with a
    // weight of 400 ends up not bold. From 600 on a weight counts as bold.
    if (m & CFM_WEIGHT)
        to.bold = from.wWeight >= FW_SEMIBOLD;
    if (m & CFM_ITALIC)
        to.italic = (from.dwEffects & CFE_ITALIC) != 0;
    if (m & CFM_UNDERLINE)
        to.underline = (from.dwEffects & CFE_UNDERLINE) != 0;
    if (m & CFM_STRIKEOUT)
        to.strike = (from.dwEffects & CFE_STRIKEOUT) != 0;
    if (m & CFM_PROTECTED)
        to.protect = (from.dwEffects & CFE_PROTECTED) != 0;
    if (m & CFM_LINK)
        to.link = (from.dwEffects & CFE_LINK) != 0;
    // A size out of range is brought to the nearer limit instead of being refused.
    if (m & CFM_SIZE)
        to.heightTwips = std::clamp<LONG>(from.yHeight, win32::rtf::kMinHeightTwips, win32::rtf::kMaxHeightTwips);
    if (m & CFM_OFFSET)
        to.offsetTwips = std::clamp<LONG>(from.yOffset, -32760, 32760);
    if (m & CFM_COLOR)
        to.colour = (from.dwEffects & CFE_AUTOCOLOR) ? win32::rtf::kAutoColour : (from.crTextColor & 0xFFFFFF);
    if (m & CFM_BACKCOLOR)
        to.back = (from.dwEffects & CFE_AUTOBACKCOLOR) ? win32::rtf::kAutoColour : (from.crBackColor & 0xFFFFFF);
    if (m & CFM_CHARSET)
        to.charset = from.bCharSet;
    if (m & CFM_FACE) {
        // One byte longer than the field, so the name is terminated even if the caller filled the
        // field to its end. Pitch and family have no mask bit of their own and go with the face.
        char face[LF_FACESIZE_RE + 1] = {};
        std::memcpy(face, from.szFaceName, LF_FACESIZE_RE);
        to.face = face;
        to.pitchAndFamily = from.bPitchAndFamily;
    }
}

void Merge(ParaFormat& to, const PARAFORMAT2& from) {
    const DWORD m = from.dwMask;
    // Other alignment values are ignored. The cast relies on Align using the same numbers as the
    // PFA_ constants.
    if ((m & PFM_ALIGNMENT) && from.wAlignment >= PFA_LEFT && from.wAlignment <= PFA_JUSTIFY)
        to.align = static_cast<win32::rtf::Align>(from.wAlignment);
    if (m & PFM_STARTINDENT)
        to.startIndent = from.dxStartIndent;
    // PFM_STARTINDENT sets the indent, while this adds to it: an indent of 360 and a value of 360
    // give 720.
    if (m & PFM_OFFSETINDENT)
        to.startIndent += from.dxStartIndent;
    if (m & PFM_RIGHTINDENT)
        to.rightIndent = from.dxRightIndent;
    if (m & PFM_OFFSET)
        to.firstOffset = from.dxOffset;
}

PARAFORMAT2 ToParaFormat2(const ParaFormat& pf) {
    PARAFORMAT2 out{};
    out.cbSize = sizeof out;
    // The mask names just the fields filled below; the rest of the structure stays zero.
    out.dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT;
    out.wAlignment = static_cast<WORD>(pf.align);
    out.dxStartIndent = pf.startIndent;
    out.dxRightIndent = pf.rightIndent;
    out.dxOffset = pf.firstOffset;
    return out;
}

LONG TextLength(const RichState& s) {
    return static_cast<LONG>(s.doc.size());
}

RECT FormatRect(const RichState& s) {
    // Until EM_SETRECT gives a rectangle, the client area is asked for anew and so follows the
    // window's size.
    if (s.formatRect)
        return *s.formatRect;
    RECT r{};
    GetClientRect(s.hwnd, &r);
    return r;
}

// The layout the window shows and answers positions from.
const Layout& ViewLayout(RichState& s) {
    // Laid out on demand and then kept. The returned reference points into s.view and is good
    // until Changed or another reset of it, so it has to be fetched again after an edit.
    if (!s.view) {
        HDC dc = GetDC(s.hwnd);
        HDC measure = dc ? dc : CreateCompatibleDC(nullptr);
        const int dpiX = GetDeviceCaps(measure, LOGPIXELSX) > 0 ? GetDeviceCaps(measure, LOGPIXELSX) : 96;
        const int dpiY = GetDeviceCaps(measure, LOGPIXELSY) > 0 ? GetDeviceCaps(measure, LOGPIXELSY) : 96;
        const RECT r = FormatRect(s);
        const int rectWidth = std::max<int>(1, r.right - r.left);
        const bool multiline = (GetWindowLongA(s.hwnd, GWL_STYLE) & ES_MULTILINE) != 0;
        int wrap = rectWidth;
        // A single-line control does not wrap, whatever the target width. With wrap 0 LayOut still
        // aligns the lines in the rectangle's width.
        if (s.targetLineWidth == 1 || !multiline)
            wrap = 0;
        else if (s.targetLineWidth > 1)
            wrap = TwipsToPixels(s.targetLineWidth, dpiX);
        s.view = LayOut(s.doc, measure, dpiX, dpiY, wrap, rectWidth);
        // GetDC is matched by ReleaseDC, CreateCompatibleDC by DeleteDC.
        if (dc)
            ReleaseDC(s.hwnd, dc);
        else
            DeleteDC(measure);
    }
    return *s.view;
}

// To be called after a change to text or formats. It drops the cached layout before asking for the
// repaint, so WM_PAINT lays out the new state. EN_CHANGE goes out only if `notify` is set and the
// event mask asks for it.
void Changed(RichState& s, bool notify) {
    s.view.reset();
    InvalidateRect(s.hwnd, nullptr, TRUE);
    if (notify && (s.eventMask & ENM_CHANGE))
        win32::ctl::NotifyParent(s.hwnd, EN_CHANGE);
}

void NotifySelection(RichState& s) {
    if (!(s.eventMask & ENM_SELCHANGE))
        return;
    HWND parent = GetParent(s.hwnd);
    if (!parent)
        return;
    SELCHANGE sc{};
    sc.nmhdr.hwndFrom = s.hwnd;
    sc.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(s.hwnd));
    sc.nmhdr.code = EN_SELCHANGE;
    sc.chrg = CHARRANGE{s.selMin, s.selMax};
    sc.seltyp = s.selMin == s.selMax ? SEL_EMPTY : SEL_TEXT;
    SendMessageA(parent, WM_NOTIFY, sc.nmhdr.idFrom, reinterpret_cast<LPARAM>(&sc));
}

void SetSelection(RichState& s, LONG from, LONG to) {
    // In a text of 10 characters (0, -1) selects 0 to 10, (4, 2) selects 2 to 4, and (20, 30) puts
    // the caret at 10.
    const LONG n = TextLength(s);
    const LONG oldMin = s.selMin, oldMax = s.selMax;
    if (from < 0) { // no selection: the caret at the end of the old one
        s.selMin = s.selMax = std::clamp<LONG>(s.selMax, 0, n);
    } else {
        if (to < 0 || to > n)
            to = n;
        from = std::min(from, n);
        s.selMin = std::min(from, to);
        s.selMax = std::max(from, to);
    }
    // Setting the same selection again does nothing, which keeps a format chosen for the next
    // typed text and sends no needless EN_SELCHANGE.
    if (oldMin != s.selMin || oldMax != s.selMax) {
        s.insertion.reset();
        InvalidateRect(s.hwnd, nullptr, FALSE);
        NotifySelection(s);
    }
}

int InsertionFormat(const RichState& s) {
    // A format chosen at the caret wins; otherwise new text continues the one in front of the
    // selection.
    return s.insertion ? *s.insertion : s.doc.formatBefore(static_cast<size_t>(s.selMin));
}

// Line ends "\r\n" and "\n" to the document's paragraph mark.
std::u32string NormaliseBreaks(std::u32string_view in) {
    std::u32string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // Skipping the '\r' leaves the '\n' to be turned into the mark, so the pair gives a single
        // mark. A '\r' without '\n' passes unchanged.
        if (in[i] == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n')
            ++i;
        out += in[i] == U'\n' ? kParagraphMark : in[i];
    }
    return out;
}

void ReplaceSelection(RichState& s, std::u32string_view text, bool notify) {
    // Read before the replacement, because it depends on the old text and selection. The text goes
    // in as it is, so its line ends must already be in the document's form, and the caret moves
    // behind it. readOnly is left to the callers to check.
    const int f = InsertionFormat(s);
    s.doc.replace(static_cast<size_t>(s.selMin), static_cast<size_t>(s.selMax), text, f);
    s.selMin = s.selMax = s.selMin + static_cast<LONG>(text.size());
    s.insertion.reset();
    Changed(s, notify);
    NotifySelection(s);
}

void SetPlainText(RichState& s, const char* text) {
    // Copied before clear() does away with the old content. The new text takes the first format,
    // and its paragraphs take the layout of the old first one. Repainting is left to the caller,
    // so WM_NCCREATE can use this before the state is attached to the window.
    CharFormat def = s.doc.format(0);
    ParaFormat para = s.doc.para(0);
    s.doc.clear(def);
    s.doc.para(0) = para;
    s.doc.replace(0, 0, NormaliseBreaks(win32::rtf::FromUtf8(text ? text : "")), 0);
    for (size_t p = 0; p < s.doc.paragraphCount(); ++p)
        s.doc.para(p) = para;
    s.selMin = s.selMax = 0;
    s.insertion.reset();
}

// The text with "\r\n" line ends, as WM_GETTEXT gives it.
std::string CrLfText(const RichState& s, size_t from, size_t to) {
    // from and to are document positions, while the result is longer where there are marks: an a,
    // a mark and a b give four bytes.
    std::string out;
    for (size_t i = from; i < to; ++i) {
        const char32_t c = s.doc.text()[i];
        if (c == kParagraphMark)
            out += "\r\n";
        else
            win32::rtf::AppendUtf8(out, c == kLineBreak ? U'\v' : c);
    }
    return out;
}

// Copies UTF-8 into a buffer of `size` bytes with its terminating zero, not cutting a sequence.
LRESULT CopyOut(const std::string& text, char* out, size_t size) {
    if (!out || size == 0)
        return 0;
    // One byte is kept for the zero, then the cut steps back while it falls on a continuation
    // byte. For a single two-byte character and a size of 2, n goes from 1 to 0, and the result is
    // empty rather than half a character.
    size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT GetCharFormat(RichState& s, WPARAM which, CHARFORMAT2A* out) {
    const Document& d = s.doc;
    // Without SCF_SELECTION the answer is format 0, the default.
    CHARFORMAT2A cf = ToCharFormat2(d.format(0));
    DWORD mask = cf.dwMask;
    if (which & SCF_SELECTION) {
        // With no characters selected, the answer is the format the next typed text would get.
        if (s.selMin >= s.selMax || d.size() == 0) {
            cf = ToCharFormat2(d.format(InsertionFormat(s)));
        } else {
            // The first selected character supplies the values. The mask starts full and loses the
            // bit of an attribute as soon as a later character differs in it. Bold and weight come
            // from the same flag and go together.
            const CharFormat& a = d.formatAt(static_cast<size_t>(s.selMin));
            cf = ToCharFormat2(a);
            // Attributes that differ inside the selection leave the mask.
            for (LONG i = s.selMin + 1; i < s.selMax; ++i) {
                const CharFormat& o = d.formatAt(static_cast<size_t>(i));
                if (o == a)
                    continue;
                if (o.bold != a.bold)
                    mask &= ~(CFM_BOLD | CFM_WEIGHT);
                if (o.italic != a.italic)
                    mask &= ~CFM_ITALIC;
                if (o.underline != a.underline)
                    mask &= ~CFM_UNDERLINE;
                if (o.strike != a.strike)
                    mask &= ~CFM_STRIKEOUT;
                if (o.protect != a.protect)
                    mask &= ~CFM_PROTECTED;
                if (o.link != a.link)
                    mask &= ~CFM_LINK;
                if (o.heightTwips != a.heightTwips)
                    mask &= ~CFM_SIZE;
                if (o.colour != a.colour)
                    mask &= ~CFM_COLOR;
                if (o.back != a.back)
                    mask &= ~CFM_BACKCOLOR;
                if (o.face != a.face)
                    mask &= ~CFM_FACE;
                if (o.charset != a.charset)
                    mask &= ~CFM_CHARSET;
                if (o.offsetTwips != a.offsetTwips)
                    mask &= ~CFM_OFFSET;
            }
        }
    }
    cf.dwMask = mask;
    *out = cf;
    return mask;
}

LRESULT SetCharFormat(RichState& s, WPARAM which, const CHARFORMAT2A* in) {
    // The size must match exactly, so the shorter CHARFORMAT structure is refused with 0.
    if (!in || in->cbSize != sizeof(CHARFORMAT2A))
        return 0;
    auto merge = [in](CharFormat& cf) { Merge(cf, *in); };
    if (which & SCF_ALL) {
        s.doc.reformat(0, s.doc.size(), merge);
        // An empty text has no characters to reformat, so the change is made to the formats
        // themselves; otherwise it would be lost.
        if (s.doc.size() == 0)
            s.doc.reformatAll(merge);
        s.insertion.reset();
    } else if (which & SCF_SELECTION) {
        if (s.selMin >= s.selMax) {
            CharFormat cf = s.doc.format(InsertionFormat(s));
            merge(cf);
            // The text itself does not change here: the new format waits as an index until text is
            // typed or the selection moves.
            s.insertion = s.doc.intern(cf);
            if (s.doc.size() == 0) // the format of an empty text is its default one
                s.doc.reformatAll(merge), s.insertion.reset();
        } else {
            s.doc.reformat(static_cast<size_t>(s.selMin), static_cast<size_t>(s.selMax), merge);
        }
    } else {
        // The default format: the text that has it takes the change.
        const CharFormat old = s.doc.format(0);
        // Both are copies, because reformatAll changes formats in place, the default among them; a
        // comparison with the live default could stop matching halfway. A format that differs from
        // the default in even one attribute is left as it is.
        CharFormat changed = old;
        merge(changed);
        s.doc.reformatAll([&](CharFormat& cf) {
            if (cf == old)
                cf = changed;
        });
        s.insertion.reset();
    }
    // Formatting causes a new layout and a repaint but no EN_CHANGE.
    Changed(s, false);
    return 1;
}

// Paragraphs the selection touches.
std::pair<size_t, size_t> SelectedParagraphs(const RichState& s) {
    // Both ends are inclusive, so a caret gives the same paragraph twice.
    return {s.doc.paragraphOf(static_cast<size_t>(s.selMin)), s.doc.paragraphOf(static_cast<size_t>(s.selMax))};
}

// ---------------------------------------------------------------------------------------------
// Streams.

LRESULT StreamIn(RichState& s, WPARAM format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback)
        return 0;
    es->dwError = 0;
    std::string bytes;
    BYTE buf[4096];
    for (;;) {
        LONG got = 0;
        // The callback may deliver fewer bytes than the buffer holds, and zero ends the stream.
        // got is reset to 0 each time, so a callback that does not set it ends the stream as well.
        const DWORD err = es->pfnCallback(es->dwCookie, buf, sizeof buf, &got);
        if (err != 0) {
            es->dwError = err;
            break;
        }
        if (got <= 0)
            break;
        bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(std::min<LONG>(got, sizeof buf)));
        if (bytes.size() > kMaxStreamBytes) {
            es->dwError = kStreamFormatError;
            return 0;
        }
    }
    // After an error the bytes that did arrive are still read, and dwError keeps the callback's
    // code. If there were none, the document stays untouched.
    if (es->dwError != 0 && bytes.empty())
        return 0;
    // The stream is read into a document of its own, so a failure cannot leave the control with
    // half a text.
    Document in;
    if (format & SF_RTF) {
        const win32::rtf::ReadResult r = win32::rtf::ReadRtf(bytes, s.doc.format(0), in);
        if (!r.ok) {
            es->dwError = kStreamFormatError;
            return 0; // the control keeps what it had
        }
    } else {
        in.clear(s.doc.format(InsertionFormat(s)));
        in.replace(0, 0, NormaliseBreaks(win32::rtf::FromUtf8(bytes)), 0);
    }
    // Taken now, because the move below may leave `in` empty.
    const auto count = static_cast<LRESULT>(in.size());
    if (format & SFF_SELECTION) {
        // The selection is deleted first, then the new content goes in at its start, and the caret
        // ends behind it.
        s.doc.replace(static_cast<size_t>(s.selMin), static_cast<size_t>(s.selMax), {}, InsertionFormat(s));
        s.doc.insert(static_cast<size_t>(s.selMin), in);
        s.selMin = s.selMax = s.selMin + static_cast<LONG>(count);
    } else {
        s.doc = std::move(in);
        s.selMin = s.selMax = 0;
    }
    s.insertion.reset();
    Changed(s, true);
    return count;
}

LRESULT StreamOut(RichState& s, WPARAM format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback)
        return 0;
    es->dwError = 0;
    const bool selection = (format & SFF_SELECTION) != 0;
    const size_t from = selection ? static_cast<size_t>(s.selMin) : 0;
    const size_t to = selection ? static_cast<size_t>(s.selMax) : s.doc.size();
    // The output is built whole and then handed out in pieces of at most 4096 bytes.
    const std::string out = (format & SF_RTF) ? win32::rtf::WriteRtf(s.doc, from, to) : CrLfText(s, from, to);
    size_t done = 0;
    while (done < out.size()) {
        const LONG chunk = static_cast<LONG>(std::min<size_t>(out.size() - done, 4096));
        LONG taken = 0;
        const DWORD err = es->pfnCallback(es->dwCookie,
                                          reinterpret_cast<LPBYTE>(const_cast<char*>(out.data() + done)), chunk, &taken);
        if (err != 0) {
            es->dwError = err;
            break;
        }
        if (taken <= 0)
            break; // the receiver takes no more
        // A receiver that takes 1000 of 4096 bytes gets the other 3096 at the head of the next
        // piece. The smaller number is used in case the answer exceeds the piece. The result
        // counts bytes, not characters.
        done += static_cast<size_t>(std::min(taken, chunk));
    }
    return static_cast<LRESULT>(done);
}

// ---------------------------------------------------------------------------------------------
// Formatting ranges.

int DpiOf(HDC dc, int index) {
    // 96 replaces a missing DC or an answer that is not above zero, so callers can divide by the
    // result.
    const int v = dc ? GetDeviceCaps(dc, index) : 0;
    return v > 0 ? v : 96;
}

LRESULT FormatRange(RichState& s, BOOL render, const FORMATRANGE* fr) {
    // A null range drops the layout kept from an earlier call; EM_DISPLAYBAND then answers FALSE.
    if (!fr) {
        s.range.reset();
        return 0;
    }
    if (!fr->hdc)
        return 0;
    // Lines are broken for the target device whatever DC they are drawn in, so a preview on the
    // screen breaks them where the printer does.
    HDC target = fr->hdcTarget ? fr->hdcTarget : fr->hdc;
    const int dpiX = DpiOf(target, LOGPIXELSX), dpiY = DpiOf(target, LOGPIXELSY);
    const LONG n = TextLength(s);
    const LONG cpMin = std::clamp<LONG>(fr->chrg.cpMin, 0, n);
    // A cpMax of -1, like one past the end, means up to the end of the text.
    const LONG cpMax = (fr->chrg.cpMax < 0 || fr->chrg.cpMax > n) ? n : std::max(fr->chrg.cpMax, cpMin);
    const int rcWidth = TwipsToPixels(static_cast<long long>(fr->rc.right) - fr->rc.left, dpiX);
    const int rcHeight = TwipsToPixels(static_cast<long long>(fr->rc.bottom) - fr->rc.top, dpiY);
    int wrap = rcWidth;
    if (s.targetLineWidth == 1)
        wrap = 0;
    else if (s.targetLineWidth > 1)
        wrap = TwipsToPixels(s.targetLineWidth, dpiX);
    // Measured on a DC of the target's kind: the target itself when it is given.
    HDC measure = fr->hdcTarget ? fr->hdcTarget : CreateCompatibleDC(fr->hdc);
    // MM_TEXT makes a logical unit one device pixel, so character widths come out in the pixels
    // the layout counts in. The state is saved and restored because a target DC belongs to the
    // caller.
    const int savedMeasure = SaveDC(measure);
    SetMapMode(measure, MM_TEXT);
    auto range = std::make_unique<FormattedRange>();
    range->layout = LayOut(s.doc, measure, dpiX, dpiY, wrap, rcWidth);
    RestoreDC(measure, savedMeasure);
    if (!fr->hdcTarget)
        DeleteDC(measure);
    const Layout& L = range->layout;
    size_t first = LineOf(L, static_cast<size_t>(cpMin));
    size_t last = first;
    const int top = L.lines[first].top;
    // The one added at the end of the text lets a line that starts there be taken when the range
    // begins there, as in an empty text, where 0 < 0 + 1 holds.
    while (last < L.lines.size() && L.lines[last].start < static_cast<size_t>(cpMax) + (cpMax == n ? 1 : 0)) {
        const Line& ln = L.lines[last];
        // The first line is taken even if it is higher than the rectangle. Otherwise a caller that
        // prints page by page would get the same position back without end.
        if (last > first && ln.top + ln.height - top > rcHeight)
            break;
        ++last;
        if (ln.end >= static_cast<size_t>(cpMax))
            break;
    }
    // This is where the next page starts: a caller passes it on as the new cpMin and is done when
    // it reaches cpMax. The clamp below keeps it inside the range asked for.
    LRESULT next = last < L.lines.size() ? static_cast<LRESULT>(L.lines[last].start) : n;
    next = std::min<LRESULT>(std::max<LRESULT>(next, cpMin), cpMax);
    range->firstLine = first;
    range->lastLine = last;
    range->hdc = fr->hdc;
    range->rc = fr->rc;
    if (render) {
        // The layout counts pixels of the target, the DC has its own: a 300 dpi target drawn into
        // a 600 dpi DC gives a scale of 2.
        const int ddx = DpiOf(fr->hdc, LOGPIXELSX), ddy = DpiOf(fr->hdc, LOGPIXELSY);
        const int ox = TwipsToPixels(fr->rc.left, ddx), oy = TwipsToPixels(fr->rc.top, ddy);
        const std::vector<bool> links = s.autoUrl ? DetectLinks(s.doc.text()) : std::vector<bool>();
        const RECT area{ox, oy, TwipsToPixels(fr->rc.right, ddx), TwipsToPixels(fr->rc.bottom, ddy)};
        // CLR_INVALID leaves the page's background as it is, unlike DisplayBand, which fills the
        // band.
        DrawLines(fr->hdc, s.doc, L, first, last, ox, oy, static_cast<double>(ddx) / dpiX,
                  static_cast<double>(ddy) / dpiY, &area, CLR_INVALID, s.autoUrl ? &links : nullptr);
    }
    // Kept whether or not the text was drawn, so EM_DISPLAYBAND can follow a call that only
    // measured.
    s.range = std::move(range);
    return next;
}

LRESULT DisplayBand(RichState& s, const RECT* band) {
    if (!s.range || !band)
        return FALSE;
    const FormattedRange& r = *s.range;
    HDC dc = r.hdc;
    const int ddx = DpiOf(dc, LOGPIXELSX), ddy = DpiOf(dc, LOGPIXELSY);
    // The band, in twips like the formatting rectangle, in the DC's logical units.
    RECT logical{TwipsToPixels(band->left, ddx), TwipsToPixels(band->top, ddy), TwipsToPixels(band->right, ddx),
                 TwipsToPixels(band->bottom, ddy)};
    const std::vector<bool> links = s.autoUrl ? DetectLinks(s.doc.text()) : std::vector<bool>();
    // The lines start at the top-left corner of the band, not at that of the rectangle given to
    // FormatRange.
    DrawLines(dc, s.doc, r.layout, r.firstLine, r.lastLine, logical.left, logical.top,
              static_cast<double>(ddx) / r.layout.dpiX, static_cast<double>(ddy) / r.layout.dpiY, &logical,
              s.background, s.autoUrl ? &links : nullptr);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The window.

void Paint(RichState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(s.hwnd, &ps);
    RECT client;
    GetClientRect(s.hwnd, &client);
    HBRUSH back = CreateSolidBrush(s.background);
    // The window is filled here because WM_ERASEBKGND reports that job as done. The highlight
    // comes next and the text last, with a transparent background; in another order the selection
    // would cover its text.
    FillRect(dc, &client, back);
    DeleteObject(back);
    const Layout& L = ViewLayout(s);
    const RECT r = FormatRect(s);
    // The selection shows only while the window has the focus, which is why both focus messages
    // ask for a repaint.
    if (s.selMin < s.selMax && GetFocus() == s.hwnd) {
        HBRUSH hl = GetSysColorBrush(COLOR_HIGHLIGHT);
        const size_t a = LineOf(L, static_cast<size_t>(s.selMin)), b = LineOf(L, static_cast<size_t>(s.selMax));
        for (size_t li = a; li <= b && li < L.lines.size(); ++li) {
            const Line& ln = L.lines[li];
            const size_t from = std::max<size_t>(ln.start, static_cast<size_t>(s.selMin));
            const size_t to = std::min<size_t>(ln.end, static_cast<size_t>(s.selMax));
            RECT h{r.left + L.x[from], r.top + ln.top, r.left + L.x[std::min(to, s.doc.size())], r.top + ln.top + ln.height};
            if (to > from && h.right <= h.left)
                h.right = h.left + 4;
            FillRect(dc, &h, hl);
        }
    }
    const std::vector<bool> links = s.autoUrl ? DetectLinks(s.doc.text()) : std::vector<bool>();
    // The layout is in the window's own pixels already, so the scale is 1.
    DrawLines(dc, s.doc, L, 0, L.lines.size(), r.left, r.top, 1.0, 1.0, nullptr, CLR_INVALID,
              s.autoUrl ? &links : nullptr);
    EndPaint(s.hwnd, &ps);
}

POINTL PosFromChar(RichState& s, LONG cp) {
    const Layout& L = ViewLayout(s);
    const RECT r = FormatRect(s);
    const size_t c = static_cast<size_t>(std::clamp<LONG>(cp, 0, TextLength(s)));
    const Line& ln = L.lines[LineOf(L, c)];
    // Client coordinates of the character's left edge and its line's top. A position where a line
    // wraps gives the start of the lower line.
    return POINTL{r.left + L.x[c], r.top + ln.top};
}

LONG CharFromPos(RichState& s, POINTL p) {
    const Layout& L = ViewLayout(s);
    const RECT r = FormatRect(s);
    const int y = p.y - r.top, x = p.x - r.left;
    size_t li = 0;
    // A point above the text falls into the first line, one below it into the last.
    while (li + 1 < L.lines.size() && L.lines[li].top + L.lines[li].height <= y)
        ++li;
    const Line& ln = L.lines[li];
    size_t best = ln.start;
    for (size_t c = ln.start; c < ln.end; ++c) {
        const char32_t ch = s.doc.text()[c];
        // Stops in front of the mark, so a click beyond the text puts the caret at the end of this
        // paragraph and not at the start of the next.
        if (ch == kParagraphMark || ch == kLineBreak)
            break;
        const int next = c + 1 < L.x.size() ? L.x[c + 1] : L.x[c];
        // The middle of a character decides: if it spans 40 to 50 pixels, 44 lands in front of it
        // and 45 behind it.
        if (x >= (L.x[c] + next) / 2)
            best = c + 1;
    }
    return static_cast<LONG>(std::min(best, s.doc.size()));
}

void PlaceCaret(RichState& s) {
    // The caret is shared with other windows of the thread and belongs to the one with the focus,
    // so it is left alone otherwise.
    if (GetFocus() != s.hwnd)
        return;
    const POINTL p = PosFromChar(s, s.selMax);
    SetCaretPos(p.x, p.y);
}

void Typed(RichState& s, char32_t c) {
    if (s.readOnly)
        return;
    if (c == 8) { // backspace
        // With nothing selected, the selection is widened over the character in front, so one
        // replacement serves both cases. At the start of the text it stays empty and nothing is
        // deleted.
        if (s.selMin == s.selMax && s.selMin > 0)
            --s.selMin;
        if (s.selMin < s.selMax)
            ReplaceSelection(s, {}, true);
        return;
    }
    if (c == '\r' || c == '\n') {
        // Enter does nothing in a single-line control. Of the remaining characters below the
        // space, only the tab is taken as text.
        if (!(GetWindowLongA(s.hwnd, GWL_STYLE) & ES_MULTILINE))
            return;
        c = kParagraphMark;
    } else if (c < 0x20 && c != '\t') {
        return;
    }
    const char32_t one[1] = {c};
    ReplaceSelection(s, std::u32string_view(one, 1), true);
}

// True means the key was used up here; on false RichEditProc hands it to DefWindowProcA.
bool KeyDown(RichState& s, UINT vk) {
    const LONG n = TextLength(s);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    LONG caret = s.selMax;
    switch (vk) {
    case VK_LEFT:
        // Without Shift a selection collapses to the side the arrow points to instead of moving
        // one character further.
        caret = (s.selMin < s.selMax && !shift) ? s.selMin : std::max<LONG>(0, caret - 1);
        break;
    case VK_RIGHT:
        caret = (s.selMin < s.selMax && !shift) ? s.selMax : std::min(n, caret + 1);
        break;
    case VK_HOME:
        caret = static_cast<LONG>(ViewLayout(s).lines[LineOf(ViewLayout(s), static_cast<size_t>(caret))].start);
        break;
    case VK_END: {
        const Layout& L = ViewLayout(s);
        const Line& ln = L.lines[LineOf(L, static_cast<size_t>(caret))];
        caret = static_cast<LONG>(ln.end);
        // The line's end lies behind its mark, which is already the start of the next line;
        // stepping back keeps the caret on this one.
        if (caret > static_cast<LONG>(ln.start) && caret <= n &&
            (s.doc.text()[static_cast<size_t>(caret - 1)] == kParagraphMark ||
             s.doc.text()[static_cast<size_t>(caret - 1)] == kLineBreak))
            --caret;
        break;
    }
    case 'A':
        // Ctrl+A selects the whole text.
        if (GetKeyState(VK_CONTROL) >= 0)
            return false;
        SetSelection(s, 0, n);
        PlaceCaret(s);
        return true;
    case VK_DELETE:
        // A read-only control still reports the key as used.
        if (s.readOnly)
            return true;
        if (s.selMin == s.selMax && s.selMax < n)
            ++s.selMax;
        if (s.selMin < s.selMax)
            ReplaceSelection(s, {}, true);
        PlaceCaret(s);
        return true;
    default:
        return false;
    }
    if (shift)
        SetSelection(s, s.selMin == caret ? s.selMax : s.selMin, caret);
    else
        SetSelection(s, caret, caret);
    PlaceCaret(s);
    return true;
}

LONG LineLength(RichState& s, LONG cp) {
    const Layout& L = ViewLayout(s);
    // A negative cp stands for the line in which the selection starts.
    const size_t c = static_cast<size_t>(std::clamp<LONG>(cp < 0 ? s.selMin : cp, 0, TextLength(s)));
    const Line& ln = L.lines[LineOf(L, c)];
    size_t end = ln.end;
    while (end > ln.start && (s.doc.text()[end - 1] == kParagraphMark || s.doc.text()[end - 1] == kLineBreak))
        --end;
    return static_cast<LONG>(end - ln.start);
}

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = win32::ctl::StateOf<RichState>(hwnd);
    // These two come before the check for a missing state: WM_NCCREATE runs when there is none
    // yet, and WM_NCDESTROY takes it away. Other messages outside that span get the default
    // treatment.
    switch (msg) {
    case WM_NCCREATE: {
        auto* state = new RichState;
        state->hwnd = hwnd;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        state->readOnly = (cs && (cs->style & ES_READONLY)) ? TRUE : FALSE;
        SetPlainText(*state, cs ? cs->lpszName : nullptr);
        win32::ctl::SetState(hwnd, state);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
        delete s;
        // Cleared so that messages arriving later do not find the deleted state.
        win32::ctl::SetState<RichState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        break;
    }
    if (!s)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        Document in;
        // Text that opens like RTF is read as RTF; if that fails, it is shown as plain text,
        // source and all. Neither way sends EN_CHANGE.
        if (text && std::strncmp(text, "{\\rtf", 5) == 0 && win32::rtf::ReadRtf(text, s->doc.format(0), in).ok) {
            s->doc = std::move(in);
            s->selMin = s->selMax = 0;
            s->insertion.reset();
        } else {
            SetPlainText(*s, text);
        }
        Changed(*s, false);
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyOut(CrLfText(*s, 0, s->doc.size()), reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
        // Counts bytes, two for a paragraph mark, just as WM_GETTEXT writes them. The terminating
        // zero is not included, so a buffer needs one byte more.
        return static_cast<LRESULT>(CrLfText(*s, 0, s->doc.size()).size());
    case WM_SIZE:
        // The wrapping width may come from the client area, so the lines are broken anew at the
        // next use.
        s->view.reset();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(*s);
        return 0;
    case WM_SETFOCUS:
        // Windows has one caret for a message queue, so it is made when the focus arrives and
        // destroyed when it leaves. It must exist before PlaceCaret moves it.
        CreateCaret(hwnd, nullptr, 1, std::max(8, ViewLayout(*s).lines.front().height));
        PlaceCaret(*s);
        ShowCaret(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        win32::ctl::NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        DestroyCaret();
        InvalidateRect(hwnd, nullptr, FALSE);
        win32::ctl::NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        // The focus comes first, as PlaceCaret does nothing without it.
        SetFocus(hwnd);
        const LONG cp = CharFromPos(*s, POINTL{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        SetSelection(*s, cp, cp);
        PlaceCaret(*s);
        return 0;
    }
    case WM_CHAR:
        Typed(*s, static_cast<char32_t>(wParam));
        PlaceCaret(*s);
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(*s, static_cast<UINT>(wParam)))
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case EM_SETSEL:
        SetSelection(*s, static_cast<LONG>(wParam), static_cast<LONG>(lParam));
        return 0;
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->selMin);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->selMax);
        // The result has 16 bits for each end, so larger positions are held at 65535; the two
        // pointers receive them in full.
        return MAKELONG(std::min<LONG>(s->selMin, 0xFFFF), std::min<LONG>(s->selMax, 0xFFFF));
    case EM_EXSETSEL:
        if (auto* r = reinterpret_cast<const CHARRANGE*>(lParam))
            SetSelection(*s, r->cpMin, r->cpMax);
        return s->selMax;
    case EM_EXGETSEL:
        if (auto* r = reinterpret_cast<CHARRANGE*>(lParam))
            *r = CHARRANGE{s->selMin, s->selMax};
        return 0;
    case EM_REPLACESEL:
        // Works on a read-only control too, unlike typing.
        ReplaceSelection(*s, NormaliseBreaks(win32::rtf::FromUtf8(lParam ? reinterpret_cast<const char*>(lParam) : "")),
                         true);
        return 0;
    case EM_GETSELTEXT:
        // Unlike WM_GETTEXT this keeps the document's own marks. The message carries no buffer
        // size, so the caller must have room for the whole selection and a zero.
        return CopyOut(win32::rtf::ToUtf8(std::u32string_view(s->doc.text())
                                               .substr(static_cast<size_t>(s->selMin),
                                                       static_cast<size_t>(s->selMax - s->selMin))),
                       reinterpret_cast<char*>(lParam), SIZE_MAX);
    case EM_GETTEXTRANGE: {
        auto* tr = reinterpret_cast<TEXTRANGEA*>(lParam);
        if (!tr || !tr->lpstrText)
            return 0;
        const LONG n = TextLength(*s);
        const LONG a = std::clamp<LONG>(tr->chrg.cpMin, 0, n);
        const LONG b = (tr->chrg.cpMax < 0 || tr->chrg.cpMax > n) ? n : std::max(a, tr->chrg.cpMax);
        return CopyOut(win32::rtf::ToUtf8(std::u32string_view(s->doc.text())
                                               .substr(static_cast<size_t>(a), static_cast<size_t>(b - a))),
                       tr->lpstrText, SIZE_MAX);
    }
    case EM_GETTEXTLENGTHEX: {
        const auto* g = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
        const DWORD flags = g ? g->flags : GTL_DEFAULT;
        // Under GTL_USECRLF a mark counts as two, hence one more for each. Without GTL_NUMBYTES
        // the unit is the character: two letters, a mark and two letters give 5, or 6 with the
        // flag.
        const LONG marks = static_cast<LONG>(std::count(s->doc.text().begin(), s->doc.text().end(), kParagraphMark));
        if (flags & GTL_NUMBYTES) {
            const auto bytes = static_cast<LONG>(win32::rtf::ToUtf8(s->doc.text()).size());
            return bytes + ((flags & GTL_USECRLF) ? marks : 0);
        }
        return TextLength(*s) + ((flags & GTL_USECRLF) ? marks : 0);
    }
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(ViewLayout(*s).lines.size());
    case EM_LINEINDEX: {
        const Layout& L = ViewLayout(*s);
        // -1 asks for the line in which the selection ends. A line past the last one answers -1.
        const LONG line = static_cast<LONG>(wParam) < 0
                              ? static_cast<LONG>(LineOf(L, static_cast<size_t>(s->selMax)))
                              : static_cast<LONG>(wParam);
        if (line >= static_cast<LONG>(L.lines.size()))
            return -1;
        return static_cast<LRESULT>(L.lines[static_cast<size_t>(line)].start);
    }
    case EM_LINELENGTH:
        return LineLength(*s, static_cast<LONG>(wParam));
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        // The two messages carry the position in different parameters. A negative one stands for
        // the start of the selection.
        const LONG cp = static_cast<LONG>(msg == EM_LINEFROMCHAR ? static_cast<LONG>(wParam) : lParam);
        const LONG c = std::clamp<LONG>(cp < 0 ? s->selMin : cp, 0, TextLength(*s));
        return static_cast<LRESULT>(LineOf(ViewLayout(*s), static_cast<size_t>(c)));
    }
    case EM_POSFROMCHAR: {
        // The position comes in through lParam and the point goes out through wParam.
        const POINTL p = PosFromChar(*s, static_cast<LONG>(lParam));
        if (auto* out = reinterpret_cast<POINTL*>(wParam))
            *out = p;
        return 0;
    }
    case EM_CHARFROMPOS: {
        const auto* p = reinterpret_cast<const POINTL*>(lParam);
        return p ? CharFromPos(*s, *p) : 0;
    }
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (lParam)
            s->formatRect = *reinterpret_cast<const RECT*>(lParam);
        else
            s->formatRect.reset();
        // Both messages drop the layout; EM_SETRECTNP differs only in asking for no repaint.
        s->view.reset();
        if (msg == EM_SETRECT)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case EM_GETRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = FormatRect(*s);
        return 0;
    case EM_SETCHARFORMAT:
        return SetCharFormat(*s, wParam, reinterpret_cast<const CHARFORMAT2A*>(lParam));
    case EM_GETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMAT2A*>(lParam);
        if (!cf || cf->cbSize != sizeof(CHARFORMAT2A))
            return 0;
        return GetCharFormat(*s, wParam, cf);
    }
    case EM_SETPARAFORMAT: {
        auto* pf = reinterpret_cast<const PARAFORMAT2*>(lParam);
        if (!pf || pf->cbSize != sizeof(PARAFORMAT2))
            return 0;
        // The last paragraph is included, so with a mere caret the paragraph around it is changed.
        const auto [first, last] = SelectedParagraphs(*s);
        for (size_t p = first; p <= last && p < s->doc.paragraphCount(); ++p)
            Merge(s->doc.para(p), *pf);
        Changed(*s, false);
        return 1;
    }
    case EM_GETPARAFORMAT: {
        auto* pf = reinterpret_cast<PARAFORMAT2*>(lParam);
        if (!pf || pf->cbSize != sizeof(PARAFORMAT2))
            return 0;
        *pf = ToParaFormat2(s->doc.para(SelectedParagraphs(*s).first));
        return pf->dwMask;
    }
    case EM_STREAMIN:
        return StreamIn(*s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
        return StreamOut(*s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_SETTARGETDEVICE: {
        HDC target = reinterpret_cast<HDC>(wParam);
        // A negative width becomes 0, which wraps at the formatting rectangle.
        s->targetLineWidth = std::max<LONG>(0, static_cast<LONG>(lParam));
        s->targetDpiX = target ? DpiOf(target, LOGPIXELSX) : 0;
        Changed(*s, false);
        return TRUE;
    }
    case EM_FORMATRANGE:
        return FormatRange(*s, static_cast<BOOL>(wParam), reinterpret_cast<const FORMATRANGE*>(lParam));
    case EM_DISPLAYBAND:
        return DisplayBand(*s, reinterpret_cast<const RECT*>(lParam));
    case EM_SETEVENTMASK: {
        const DWORD old = s->eventMask;
        s->eventMask = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
        return static_cast<LRESULT>(s->eventMask);
    case EM_SETREADONLY:
        s->readOnly = wParam ? TRUE : FALSE;
        return TRUE;
    case EM_EXLIMITTEXT:
        s->textLimit = lParam > 0 ? static_cast<LONG>(lParam) : 0x7FFFFFFF;
        return 0;
    case EM_AUTOURLDETECT:
        s->autoUrl = wParam ? TRUE : FALSE;
        // Addresses are looked for while drawing and change neither formats nor layout, so a
        // repaint is enough.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case EM_GETAUTOURLDETECT:
        return s->autoUrl;
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = s->background;
        // A nonzero wParam asks for the system colour, and lParam is then ignored. The colour is
        // looked up once, here, so later changes to the system colour do not show.
        s->background = wParam ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case WM_GETDLGCODE:
        // In a dialog, arrows and characters come to the control while Tab still moves on to the
        // next one. DLGC_HASSETSEL lets the dialog select the text when the focus arrives by
        // keyboard.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// The module's entry point: registers the class (again harmlessly).
BOOL WINAPI RichEdit20Init() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = RichEditProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = RICHEDIT_CLASS20A;
    // A second registration fails because the class exists; the result is not looked at, and the
    // module reports success either way.
    RegisterClassA(&wc);
    return TRUE;
}

FARPROC Lookup(const char* name) {
    // The module has this one entry, and the name must match exactly; null and other names give
    // null. The pointer has to be cast back to the function's real type before it is called.
    if (name && std::strcmp(name, "RichEdit20Init") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RichEdit20Init));
    return nullptr;
}

// Runs while static objects are initialised, so the module is registered without an explicit call.
// The comma operator drops the call's result and gives the constant its value.
[[maybe_unused]] const bool g_registered = (win32::RegisterBuiltInModule("riched20", &Lookup), true);

} // namespace

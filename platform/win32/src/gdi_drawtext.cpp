// DrawText and DrawTextEx: lines, word breaks, tabs, '&' prefixes, ellipses, alignment and
// DT_CALCRECT, laid out in device pixels with the DC's font.
#include "gdi_font.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

using namespace win32;
using namespace win32::gdi;

namespace {

struct Char {
    uint32_t cp;
    int src;     // byte offset in the caller's text
    int adv = 0; // the glyph's advance and the character extra (tabs and controls: see advance)
};

struct Line {
    std::vector<Char> chars;
    int prefix = -1; // index into chars of the underlined character
};

// What one call works in, kept by each thread for its next call so that laying out and painting
// a text allocates nothing once the vectors are as long as its texts (the lines are reused too).
struct Scratch {
    std::vector<uint32_t> cps;
    std::vector<int> byteOf;
    std::vector<Char> chars;
    std::vector<Line> lines; // the first lineCount are this call's
    size_t lineCount = 0;
    std::vector<uint32_t> measureCps;
    std::vector<const Glyph*> measureGlyphs;
    std::vector<int> dx;
    Run run;
    bool busy = false;
};

// Set when this thread's scratch is gone (at thread exit): a text drawn after it, by an object
// that outlives it, works in one of its own.
thread_local bool t_scratchGone = false;

struct ThreadScratch : Scratch {
    ~ThreadScratch() { t_scratchGone = true; }
};

thread_local ThreadScratch t_scratch;

// The thread's scratch, or one of this call's own should a call ever run inside another.
class ScratchUse {
public:
    ScratchUse() {
        if (!t_scratchGone && !t_scratch.busy) {
            scratch_ = &t_scratch;
            scratch_->busy = true;
        } else {
            own_ = std::make_unique<Scratch>();
            scratch_ = own_.get();
        }
        scratch_->lineCount = 0;
    }
    ~ScratchUse() {
        if (!own_)
            scratch_->busy = false;
    }
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;
    Scratch& operator*() const { return *scratch_; }

private:
    Scratch* scratch_ = nullptr;
    std::unique_ptr<Scratch> own_;
};

class Layouter {
public:
    Layouter(RealFont& f, int tabWidth, int extra, Scratch& scratch)
        : font_(f), tab_(tabWidth), extra_(extra), scratch_(scratch) {}

    // Gives each character its advance, the glyphs looked up once for the whole text.
    void measure(std::vector<Char>& cs) const {
        std::vector<uint32_t>& cps = scratch_.measureCps;
        std::vector<const Glyph*>& glyphs = scratch_.measureGlyphs;
        cps.resize(cs.size());
        glyphs.resize(cs.size());
        for (size_t i = 0; i < cs.size(); ++i)
            cps[i] = cs[i].cp;
        if (!cs.empty())
            font_.glyphs(cps.data(), cps.size(), glyphs.data());
        for (size_t i = 0; i < cs.size(); ++i)
            cs[i].adv = glyphs[i]->advance + extra_;
    }
    int width(const std::vector<Char>& cs, size_t from, size_t to) const {
        int pen = 0;
        for (size_t i = from; i < to; ++i)
            pen = advance(cs[i], pen);
        return pen;
    }
    // How many characters from `from` fit in max (those before the first that would pass it).
    size_t fitting(const std::vector<Char>& cs, size_t from, size_t to, int max) const {
        int pen = 0;
        size_t i = from;
        for (; i < to; ++i) {
            pen = advance(cs[i], pen);
            if (pen > max)
                break;
        }
        return i;
    }
    // Widths only grow along a line unless the character extra is negative.
    bool widthsGrow() const { return extra_ >= 0; }
    int advance(const Char& c, int pen) const {
        if (c.cp == '\t')
            return tab_ > 0 ? (pen / tab_ + 1) * tab_ : pen;
        if (c.cp < 0x20)
            return pen;
        return pen + c.adv;
    }
    // The glyph run for painting, tabs placed at their stops; valid until the next call.
    const Run& run(const std::vector<Char>& cs) const {
        Run& r = scratch_.run;
        r.cps.resize(cs.size());
        std::vector<int>& dx = scratch_.dx;
        dx.resize(cs.size());
        int pen = 0;
        for (size_t i = 0; i < cs.size(); ++i) {
            r.cps[i] = cs[i].cp;
            int next = advance(cs[i], pen);
            dx[i] = next - pen;
            pen = next;
        }
        LayoutRun(font_, r, 0, dx.data());
        return r;
    }

private:
    RealFont& font_;
    int tab_;
    int extra_;
    Scratch& scratch_;
};

bool IsSpace(uint32_t cp) {
    return cp == ' ';
}

std::vector<Char> Ellipsis(const Layouter& lay) {
    std::vector<Char> dots{{'.', -1}, {'.', -1}, {'.', -1}};
    lay.measure(dots);
    return dots;
}

// Shortens a line to fit max with "..." at the end (at a word boundary for DT_WORD_ELLIPSIS).
void EndEllipsis(const Layouter& lay, Line& line, int max, bool words) {
    std::vector<Char> dots = Ellipsis(lay);
    int dotsW = lay.width(dots, 0, dots.size());
    size_t keep = line.chars.size();
    while (keep > 0 && lay.width(line.chars, 0, keep) + dotsW > max)
        --keep;
    if (words) {
        size_t k = keep;
        while (k > 0 && !IsSpace(line.chars[k - 1].cp) && k < line.chars.size() && !IsSpace(line.chars[k].cp))
            --k;
        if (k > 0)
            keep = k;
    }
    while (keep > 0 && IsSpace(line.chars[keep - 1].cp))
        --keep;
    line.chars.resize(keep);
    if (line.prefix >= static_cast<int>(keep))
        line.prefix = -1;
    line.chars.insert(line.chars.end(), dots.begin(), dots.end());
}

// "C:/folder/.../name": keeps the last path component, shortens what comes before it.
void PathEllipsis(const Layouter& lay, Line& line, int max) {
    size_t slash = std::string::npos;
    for (size_t i = line.chars.size(); i-- > 0;)
        if (line.chars[i].cp == '/' || line.chars[i].cp == '\\') {
            slash = i;
            break;
        }
    if (slash == std::string::npos) {
        EndEllipsis(lay, line, max, false);
        return;
    }
    std::vector<Char> tail(line.chars.begin() + static_cast<ptrdiff_t>(slash), line.chars.end());
    std::vector<Char> dots = Ellipsis(lay);
    int fixed = lay.width(dots, 0, dots.size()) + lay.width(tail, 0, tail.size());
    size_t keep = slash;
    while (keep > 0 && lay.width(line.chars, 0, keep) + fixed > max)
        --keep;
    if (keep == 0 && fixed > max) {
        EndEllipsis(lay, line, max, false);
        return;
    }
    std::vector<Char> out(line.chars.begin(), line.chars.begin() + static_cast<ptrdiff_t>(keep));
    out.insert(out.end(), dots.begin(), dots.end());
    out.insert(out.end(), tail.begin(), tail.end());
    line.chars = std::move(out);
    line.prefix = -1;
}

// A text that lays out as one line of its own characters, whatever its width (or, with word
// breaks and ellipses, while it fits): no line breaks or other control characters, no '&'
// prefix, no tab stops or margins, no text written back. Most texts of lists and labels are
// these; their layout is kept by the font and painted from there.
bool PlainLine(const char* text, size_t len, UINT fmt) {
    constexpr UINT kOther = DT_TABSTOP | DT_INTERNAL | DT_MODIFYSTRING | DT_PREFIXONLY;
    if (len == 0 || len > 256 || (fmt & kOther))
        return false;
    const bool prefixes = !(fmt & DT_NOPREFIX);
    for (size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || (prefixes && c == '&'))
            return false;
    }
    return true;
}

// DrawText of a plain line (see PlainLine) from its kept layout, as the general path would
// lay it out and paint it; nothing when word breaks or an ellipsis would change the line.
std::optional<int> DrawPlainLine(DC& dc, RealFont& font, const Layouter& lay, Scratch& scratch, const char* text, size_t len,
                  LPRECT rc, UINT fmt, const RECT& dr, int maxW, int lineH) {
    const int extra = dc.toDeviceW(dc.st.charExtra);
    std::shared_ptr<const Run> run = font.laidOutLine(text, len, extra);
    if (!run) {
        DecodeText(text, len, scratch.cps);
        std::vector<Char>& chars = scratch.chars;
        chars.clear();
        for (uint32_t cp : scratch.cps)
            chars.push_back(Char{cp, 0});
        lay.measure(chars);
        auto made = std::make_shared<Run>(lay.run(chars));
        BuildInkMask(font, *made);
        font.keepLaidOutLine(text, len, extra, made);
        run = std::move(made);
    }
    const bool calc = fmt & DT_CALCRECT;
    const int w = run->width;
    const bool wrap = (fmt & DT_WORDBREAK) && !(fmt & DT_SINGLELINE);
    // A wrapped line loses its trailing blanks and a longer one breaks; an ellipsis shortens it.
    if (wrap && (w > maxW || text[len - 1] == ' '))
        return std::nullopt;
    if (!calc && w > maxW && (fmt & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)))
        return std::nullopt;
    auto toLogicalH = [&](int h) {
        if (!dc.isScaled())
            return h;
        return std::abs(dc.toLogical(0, h).y - dc.toLogical(0, 0).y);
    };
    const int textH = lineH;
    if (calc) {
        POINT br = dc.toLogical(dr.left + w, dr.top + textH);
        rc->right = br.x;
        rc->bottom = br.y;
        return toLogicalH(textH);
    }
    const bool single = fmt & DT_SINGLELINE;
    int y = dr.top;
    if (single && (fmt & DT_VCENTER))
        y = dr.top + ((dr.bottom - dr.top) - lineH) / 2;
    else if (single && (fmt & DT_BOTTOM))
        y = dr.bottom - lineH;
    DrawScope scope(dc);
    if (!scope.ok())
        return 0;
    POINT o = scope.origin();
    RECT clip{dr.left + o.x, dr.top + o.y, dr.right + o.x, dr.bottom + o.y};
    int x = dr.left;
    if (fmt & DT_CENTER)
        x = dr.left + (maxW - w) / 2;
    else if (fmt & DT_RIGHT)
        x = dr.right - w;
    PaintRun(scope, font, *run, x + o.x, y + o.y, (fmt & DT_NOCLIP) ? nullptr : &clip, dc.st.bkMode == OPAQUE);
    if (single && (fmt & (DT_VCENTER | DT_BOTTOM)))
        return toLogicalH(y - dr.top + textH);
    return toLogicalH(textH);
}

int DrawTextImpl(HDC hdc, const char* text, char* modifiable, int count, LPRECT rc, UINT fmt,
                 LPDRAWTEXTPARAMS dtp) {
    auto dc = DCFromHandle(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!rc || count < -1 || (!text && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dtp && dtp->cbSize != sizeof(DRAWTEXTPARAMS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t len = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    std::lock_guard<std::recursive_mutex> guard(dc->lock);
    int tabChars = 8;
    if (fmt & DT_TABSTOP) {
        tabChars = (fmt >> 8) & 0xFF;
        fmt &= ~static_cast<UINT>(DT_CALCRECT | DT_EXTERNALLEADING | DT_INTERNAL | DT_NOCLIP | DT_NOPREFIX);
    }
    std::shared_ptr<Font> savedFont;
    if (fmt & DT_INTERNAL) {
        savedFont = dc->st.font;
        dc->st.font = StockFont(SYSTEM_FONT);
    }
    auto font = FontOf(*dc);
    if (savedFont)
        dc->st.font = savedFont;
    if (!font)
        return 0;
    const TEXTMETRICA& tm = font->tm;
    int tabWidth = (fmt & DT_EXPANDTABS)
                       ? (dtp && dtp->iTabLength > 0 ? dtp->iTabLength : tabChars) * tm.tmAveCharWidth
                       : 0;
    ScratchUse use;
    Scratch& scratch = *use;
    Layouter lay(*font, tabWidth, dc->toDeviceW(dc->st.charExtra), scratch);
    int lineH = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);

    // Device rectangle, margins.
    POINT a = dc->toDevice(rc->left, rc->top), b = dc->toDevice(rc->right, rc->bottom);
    RECT dr{a.x, a.y, b.x, b.y};
    int lm = dtp ? dc->toDeviceW(dtp->iLeftMargin) : 0, rm = dtp ? dc->toDeviceW(dtp->iRightMargin) : 0;
    int maxW = (dr.right - rm) - (dr.left + lm);

    if (!dtp && PlainLine(text, len, fmt)) {
        if (const std::optional<int> height =
                DrawPlainLine(*dc, *font, lay, scratch, text, len, rc, fmt, dr, maxW, lineH))
            return *height;
    }

    // Characters, '&' prefixes resolved.
    std::vector<uint32_t>& cps = scratch.cps;
    std::vector<int>& byteOf = scratch.byteOf;
    DecodeText(text ? text : "", len, cps, &byteOf);
    std::vector<Char>& chars = scratch.chars;
    chars.clear();
    int prefix = -1;
    for (size_t i = 0; i < cps.size(); ++i) {
        if (!(fmt & DT_NOPREFIX) && cps[i] == '&') {
            if (i + 1 < cps.size() && cps[i + 1] == '&') {
                chars.push_back(Char{'&', byteOf[i]});
                ++i;
            } else if (i + 1 < cps.size() && prefix < 0 && !(fmt & DT_HIDEPREFIX)) {
                prefix = static_cast<int>(chars.size());
            }
            continue;
        }
        chars.push_back(Char{cps[i], byteOf[i]});
    }
    lay.measure(chars);

    // Lines.
    auto addLine = [&](size_t from, size_t to) {
        if (scratch.lineCount == scratch.lines.size())
            scratch.lines.emplace_back();
        Line& l = scratch.lines[scratch.lineCount++];
        l.chars.assign(chars.begin() + static_cast<ptrdiff_t>(from),
                       chars.begin() + static_cast<ptrdiff_t>(to));
        l.prefix = prefix >= static_cast<int>(from) && prefix < static_cast<int>(to)
                       ? prefix - static_cast<int>(from)
                       : -1;
    };
    bool single = fmt & DT_SINGLELINE;
    bool wrap = (fmt & DT_WORDBREAK) && !single;
    size_t pos = 0;
    while (true) {
        size_t end = pos;
        if (single) {
            end = chars.size();
        } else {
            while (end < chars.size() && chars[end].cp != '\n' && chars[end].cp != '\r')
                ++end;
        }
        // One paragraph [pos, end).
        size_t p = pos;
        do {
            size_t lineEnd = end;
            // The characters that fit, counted once along the line; the rest of the paragraph
            // is measured only where widths can shrink again.
            const size_t fit = wrap ? lay.fitting(chars, p, end, maxW) : end;
            if (fit < end && (lay.widthsGrow() || lay.width(chars, p, end) > maxW)) {
                size_t brk = fit;
                // Back to the last space that fits.
                while (brk > p && !IsSpace(chars[brk].cp) && !IsSpace(chars[brk - 1].cp))
                    --brk;
                if (brk == p) {
                    if (fmt & DT_EDITCONTROL) {
                        brk = std::max(fit, p + 1);
                    } else {
                        brk = p;
                        while (brk < end && !IsSpace(chars[brk].cp))
                            ++brk; // a word longer than the line stays whole
                    }
                }
                lineEnd = brk;
            }
            size_t visibleEnd = lineEnd;
            while (wrap && visibleEnd > p && IsSpace(chars[visibleEnd - 1].cp))
                --visibleEnd;
            addLine(p, visibleEnd);
            p = lineEnd;
            while (wrap && p < end && IsSpace(chars[p].cp))
                ++p;
        } while (p < end);
        if (end >= chars.size())
            break;
        // Past the line break (CR LF counts once).
        pos = end + 1;
        if (chars[end].cp == '\r' && pos < chars.size() && chars[pos].cp == '\n')
            ++pos;
        if (pos >= chars.size()) {
            addLine(pos, pos);
            break;
        }
    }
    if (scratch.lineCount == 0)
        addLine(0, 0);
    bool calc = fmt & DT_CALCRECT;
    // As a multi-line edit control shows it: a last line that would be cut at the rectangle's
    // bottom is not shown (the first line always is); with an ellipsis the last line shown
    // takes the rest of the text and ends in "...".
    if (!calc && wrap && (fmt & DT_EDITCONTROL) && !(fmt & DT_NOCLIP) && lineH > 0) {
        const size_t fit = static_cast<size_t>(std::max(1, (dr.bottom - dr.top) / lineH));
        if (fit < scratch.lineCount) {
            if (fmt & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
                Line& last = scratch.lines[fit - 1];
                for (size_t i = fit; i < scratch.lineCount; ++i) {
                    if (scratch.lines[i].chars.empty())
                        continue;
                    if (!last.chars.empty())
                        last.chars.push_back(Char{' ', -1});
                    last.chars.insert(last.chars.end(), scratch.lines[i].chars.begin(),
                                      scratch.lines[i].chars.end());
                }
                lay.measure(last.chars);
            }
            scratch.lineCount = fit;
        }
    }
    const std::span<Line> lines(scratch.lines.data(), scratch.lineCount);

    if (!calc) {
        for (size_t i = 0; i < lines.size(); ++i) {
            Line& l = lines[i];
            if (lay.width(l.chars, 0, l.chars.size()) <= maxW)
                continue;
            if ((fmt & DT_PATH_ELLIPSIS) && i == 0)
                PathEllipsis(lay, l, maxW);
            else if (fmt & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
                EndEllipsis(lay, l, maxW, (fmt & DT_WORD_ELLIPSIS) && !(fmt & DT_END_ELLIPSIS));
        }
        if ((fmt & DT_MODIFYSTRING) && modifiable &&
            (fmt & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && single) {
            // Writes back what is shown, never beyond the caller's own length.
            std::string shown;
            for (const Char& c : lines[0].chars) {
                uint32_t cp = c.cp;
                if (cp < 0x80) {
                    shown += static_cast<char>(cp);
                } else if (cp < 0x800) {
                    shown += static_cast<char>(0xC0 | (cp >> 6));
                    shown += static_cast<char>(0x80 | (cp & 0x3F));
                } else if (cp < 0x10000) {
                    shown += static_cast<char>(0xE0 | (cp >> 12));
                    shown += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    shown += static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    shown += static_cast<char>(0xF0 | (cp >> 18));
                    shown += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                    shown += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    shown += static_cast<char>(0x80 | (cp & 0x3F));
                }
            }
            size_t n = std::min(shown.size(), len);
            std::memcpy(modifiable, shown.data(), n);
            if (count < 0 || n < len)
                modifiable[n] = 0;
        }
    }

    int textH = static_cast<int>(lines.size()) * lineH;
    int maxLineW = 0;
    for (const Line& l : lines)
        maxLineW = std::max(maxLineW, lay.width(l.chars, 0, l.chars.size()));
    if (dtp)
        dtp->uiLengthDrawn = static_cast<UINT>(len);
    auto toLogicalH = [&](int h) {
        if (!dc->isScaled())
            return h;
        return std::abs(dc->toLogical(0, h).y - dc->toLogical(0, 0).y);
    };
    if (calc) {
        POINT br = dc->toLogical(dr.left + lm + maxLineW + rm, dr.top + textH);
        rc->right = br.x;
        rc->bottom = br.y;
        return toLogicalH(textH);
    }
    int y = dr.top;
    if (single && (fmt & DT_VCENTER))
        y = dr.top + ((dr.bottom - dr.top) - lineH) / 2;
    else if (single && (fmt & DT_BOTTOM))
        y = dr.bottom - lineH;
    DrawScope scope(*dc);
    if (!scope.ok())
        return 0;
    POINT o = scope.origin();
    RECT clip{dr.left + o.x, dr.top + o.y, dr.right + o.x, dr.bottom + o.y};
    bool opaque = dc->st.bkMode == OPAQUE;
    int yy = y;
    for (const Line& l : lines) {
        int w = lay.width(l.chars, 0, l.chars.size());
        int x = dr.left + lm;
        if (fmt & DT_CENTER)
            x = dr.left + lm + (maxW - w) / 2;
        else if (fmt & DT_RIGHT)
            x = dr.right - rm - w;
        const Run& run = lay.run(l.chars);
        PaintRun(scope, *font, run, x + o.x, yy + o.y, (fmt & DT_NOCLIP) ? nullptr : &clip, opaque, l.prefix,
                 (fmt & DT_PREFIXONLY) != 0);
        yy += lineH;
    }
    if (single && (fmt & (DT_VCENTER | DT_BOTTOM)))
        return toLogicalH(y - dr.top + textH);
    return toLogicalH(textH);
}

} // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format) {
    return DrawTextImpl(hdc, text, nullptr, count, rc, format, nullptr);
}

int DrawTextExA(HDC hdc, LPSTR text, int count, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
    return DrawTextImpl(hdc, text, text, count, rc, format, params);
}

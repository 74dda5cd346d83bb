// The rich edit control of version 2.0 ("RichEdit20A") and its built-in module "RICHED20.DLL":
// a text with a character format per character (the formats kept once each), a paragraph format
// per paragraph, the selection, and painting with the GDI's text (one line per paragraph).
#include "ctl_internal.h"

#include "win32/richedit.h"
#include "win32/sysinfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct RichState {
    std::string text;
    std::vector<int> charFormat; // index into formats, one per byte of text
    std::vector<CHARFORMAT2A> formats;
    std::vector<PARAFORMAT2> paragraphs; // one per paragraph (text split at '\n')
    CHARFORMAT2A insertion{};            // the format of text typed at an empty selection
    LONG selMin = 0, selMax = 0;
    BOOL autoUrl = FALSE;
    COLORREF background = RGB(255, 255, 255);
};

constexpr DWORD kAllCharMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED |
                               CFM_LINK | CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET;
constexpr DWORD kAllParaMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT;
constexpr DWORD kEffectBits =
    CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_PROTECTED | CFE_LINK;

CHARFORMAT2A DefaultCharFormat() {
    CHARFORMAT2A cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = kAllCharMask;
    cf.dwEffects = CFE_AUTOCOLOR;
    cf.yHeight = 200; // 10 points
    cf.wWeight = FW_NORMAL;
    std::strcpy(cf.szFaceName, "Arial");
    return cf;
}

PARAFORMAT2 DefaultParaFormat() {
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = kAllParaMask;
    pf.wAlignment = PFA_LEFT;
    return pf;
}

// The fields of `from` its mask names, written over `to`.
void Merge(CHARFORMAT2A& to, const CHARFORMAT2A& from) {
    const DWORD m = from.dwMask;
    const DWORD effects = m & kEffectBits;
    to.dwEffects = (to.dwEffects & ~effects) | (from.dwEffects & effects);
    if (m & CFM_SIZE)
        to.yHeight = std::max<LONG>(from.yHeight, 20);
    if (m & CFM_OFFSET)
        to.yOffset = from.yOffset;
    if (m & CFM_COLOR) {
        to.crTextColor = from.crTextColor;
        to.dwEffects = (to.dwEffects & ~CFE_AUTOCOLOR) | (from.dwEffects & CFE_AUTOCOLOR);
    }
    if (m & CFM_CHARSET)
        to.bCharSet = from.bCharSet;
    if (m & CFM_FACE) {
        std::memcpy(to.szFaceName, from.szFaceName, sizeof to.szFaceName);
        to.szFaceName[sizeof to.szFaceName - 1] = '\0';
    }
    if (m & CFM_BOLD)
        to.wWeight = (from.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    to.cbSize = sizeof to;
    to.dwMask = kAllCharMask;
}

void Merge(PARAFORMAT2& to, const PARAFORMAT2& from) {
    const DWORD m = from.dwMask;
    if (m & PFM_ALIGNMENT)
        to.wAlignment =
            (from.wAlignment >= PFA_LEFT && from.wAlignment <= PFA_CENTER) ? from.wAlignment : to.wAlignment;
    if (m & PFM_STARTINDENT)
        to.dxStartIndent = from.dxStartIndent;
    if (m & PFM_OFFSETINDENT)
        to.dxStartIndent += from.dxStartIndent;
    if (m & PFM_RIGHTINDENT)
        to.dxRightIndent = from.dxRightIndent;
    if (m & PFM_OFFSET)
        to.dxOffset = from.dxOffset;
    to.cbSize = sizeof to;
    to.dwMask = kAllParaMask;
}

bool SameChar(const CHARFORMAT2A& a, const CHARFORMAT2A& b) {
    return a.dwEffects == b.dwEffects && a.yHeight == b.yHeight && a.yOffset == b.yOffset &&
           a.crTextColor == b.crTextColor && a.bCharSet == b.bCharSet &&
           std::strcmp(a.szFaceName, b.szFaceName) == 0;
}

int Intern(RichState& s, const CHARFORMAT2A& cf) {
    for (size_t i = 0; i < s.formats.size(); ++i)
        if (SameChar(s.formats[i], cf))
            return static_cast<int>(i);
    s.formats.push_back(cf);
    return static_cast<int>(s.formats.size() - 1);
}

int ParagraphOf(const RichState& s, LONG cp) {
    int p = 0;
    for (LONG i = 0; i < cp && i < static_cast<LONG>(s.text.size()); ++i)
        if (s.text[static_cast<size_t>(i)] == '\n')
            ++p;
    return p;
}

void ResetText(RichState& s, const char* text) {
    s.text = text ? text : "";
    s.charFormat.assign(s.text.size(), 0);
    const int paragraphs = 1 + static_cast<int>(std::count(s.text.begin(), s.text.end(), '\n'));
    s.paragraphs.assign(static_cast<size_t>(paragraphs), DefaultParaFormat());
    s.selMin = s.selMax = 0;
    s.insertion = s.formats.empty() ? DefaultCharFormat() : s.formats[0];
}

void SetSelection(RichState& s, LONG from, LONG to) {
    const LONG n = static_cast<LONG>(s.text.size());
    if (from < 0) { // no selection: the caret at the end of the old one
        s.selMin = s.selMax = std::clamp<LONG>(s.selMax, 0, n);
        return;
    }
    if (to < 0 || to > n)
        to = n;
    from = std::min(from, n);
    s.selMin = std::min(from, to);
    s.selMax = std::max(from, to);
}

LRESULT GetCharFormat(RichState& s, WPARAM which, CHARFORMAT2A* out) {
    if (!out)
        return 0;
    CHARFORMAT2A cf = s.formats[0];
    DWORD mask = kAllCharMask;
    if (which & SCF_SELECTION) {
        if (s.selMin >= s.selMax || s.text.empty()) {
            cf = s.insertion;
        } else {
            cf = s.formats[static_cast<size_t>(s.charFormat[static_cast<size_t>(s.selMin)])];
            // Attributes that differ inside the selection leave the mask.
            for (LONG i = s.selMin + 1; i < s.selMax; ++i) {
                const CHARFORMAT2A& o = s.formats[static_cast<size_t>(s.charFormat[static_cast<size_t>(i)])];
                for (DWORD bit :
                     {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED, CFM_LINK})
                    if ((cf.dwEffects ^ o.dwEffects) & bit)
                        mask &= ~bit;
                if (cf.yHeight != o.yHeight)
                    mask &= ~CFM_SIZE;
                if (cf.crTextColor != o.crTextColor || ((cf.dwEffects ^ o.dwEffects) & CFE_AUTOCOLOR))
                    mask &= ~CFM_COLOR;
                if (std::strcmp(cf.szFaceName, o.szFaceName) != 0)
                    mask &= ~CFM_FACE;
                if (cf.yOffset != o.yOffset)
                    mask &= ~CFM_OFFSET;
            }
        }
    }
    cf.cbSize = sizeof cf;
    cf.dwMask = mask;
    *out = cf;
    return mask;
}

LRESULT SetCharFormat(HWND hwnd, RichState& s, WPARAM which, const CHARFORMAT2A* in) {
    if (!in || in->cbSize != sizeof(CHARFORMAT2A))
        return 0;
    if (which & SCF_ALL) {
        for (int& f : s.charFormat) {
            CHARFORMAT2A cf = s.formats[static_cast<size_t>(f)];
            Merge(cf, *in);
            f = Intern(s, cf);
        }
    } else if (which & SCF_SELECTION) {
        if (s.selMin >= s.selMax) {
            Merge(s.insertion, *in);
        } else {
            for (LONG i = s.selMin; i < s.selMax; ++i) {
                int& f = s.charFormat[static_cast<size_t>(i)];
                CHARFORMAT2A cf = s.formats[static_cast<size_t>(f)];
                Merge(cf, *in);
                f = Intern(s, cf);
            }
        }
    } else {
        // The default format: the text that has it takes the change.
        Merge(s.formats[0], *in);
        for (size_t i = 1; i < s.formats.size(); ++i)
            if (SameChar(s.formats[i], s.formats[0])) {
                for (int& f : s.charFormat)
                    if (f == static_cast<int>(i))
                        f = 0;
            }
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return 1;
}

HFONT FontOf(const CHARFORMAT2A& cf, bool link) {
    const int pixels = std::max(1, static_cast<int>(cf.yHeight / 15)); // twips at 96 dots an inch
    return CreateFontA(
        -pixels, 0, 0, 0, (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL,
        (cf.dwEffects & CFE_ITALIC) ? TRUE : FALSE, ((cf.dwEffects & CFE_UNDERLINE) || link) ? TRUE : FALSE,
        (cf.dwEffects & CFE_STRIKEOUT) ? TRUE : FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, cf.szFaceName);
}

// Bytes of the text that belong to a detected address (http://, https://, www.), up to a blank.
std::vector<bool> DetectLinks(const std::string& text) {
    std::vector<bool> link(text.size(), false);
    for (size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && text[i - 1] != ' ' && text[i - 1] != '\n' && text[i - 1] != '\t')
            continue;
        const char* p = text.c_str() + i;
        if (std::strncmp(p, "http://", 7) == 0 || std::strncmp(p, "https://", 8) == 0 ||
            std::strncmp(p, "www.", 4) == 0) {
            size_t e = i;
            while (e < text.size() && text[e] != ' ' && text[e] != '\n' && text[e] != '\r' && text[e] != '\t')
                link[e++] = true;
            i = e;
        }
    }
    return link;
}

int TwipsToPixels(LONG twips) {
    return static_cast<int>(twips / 15);
}

void Paint(HWND hwnd, RichState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    HBRUSH back = CreateSolidBrush(s.background);
    FillRect(dc, &client, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    const std::vector<bool> links = s.autoUrl ? DetectLinks(s.text) : std::vector<bool>(s.text.size(), false);
    int y = 1;
    size_t start = 0;
    for (size_t p = 0; p < s.paragraphs.size(); ++p) {
        size_t end = s.text.find('\n', start);
        if (end == std::string::npos)
            end = s.text.size();
        size_t stop = end;
        if (stop > start && s.text[stop - 1] == '\r')
            --stop;
        // Runs of one format.
        struct Run {
            size_t from, to;
            CHARFORMAT2A cf;
            bool link;
            SIZE size;
        };
        std::vector<Run> runs;
        for (size_t i = start; i < stop;) {
            size_t j = i;
            while (j < stop && s.charFormat[j] == s.charFormat[i] && links[j] == links[i])
                ++j;
            runs.push_back({i, j, s.formats[static_cast<size_t>(s.charFormat[i])], links[i], {0, 0}});
            i = j;
        }
        int width = 0, height = TwipsToPixels(s.formats[0].yHeight) + 3;
        for (Run& r : runs) {
            HFONT f = FontOf(r.cf, r.link || (r.cf.dwEffects & CFE_LINK));
            HGDIOBJ old = SelectObject(dc, f);
            GetTextExtentPoint32A(dc, s.text.c_str() + r.from, static_cast<int>(r.to - r.from), &r.size);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            height = std::max<int>(height, tm.tmHeight);
            SelectObject(dc, old);
            DeleteObject(f);
            width += r.size.cx;
        }
        const PARAFORMAT2& pf = s.paragraphs[p];
        const int left = 1 + TwipsToPixels(pf.dxStartIndent);
        const int right = client.right - 1 - TwipsToPixels(pf.dxRightIndent);
        int x = left;
        if (pf.wAlignment == PFA_RIGHT)
            x = std::max(left, right - width);
        else if (pf.wAlignment == PFA_CENTER)
            x = std::max(left, left + (right - left - width) / 2);
        for (const Run& r : runs) {
            const bool link = r.link || (r.cf.dwEffects & CFE_LINK);
            HFONT f = FontOf(r.cf, link);
            HGDIOBJ old = SelectObject(dc, f);
            const COLORREF colour = link                               ? RGB(0, 0, 255)
                                    : (r.cf.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT)
                                                                       : r.cf.crTextColor;
            SetTextColor(dc, colour);
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            TextOutA(dc, x, y + height - tm.tmHeight - TwipsToPixels(r.cf.yOffset), s.text.c_str() + r.from,
                     static_cast<int>(r.to - r.from));
            SelectObject(dc, old);
            DeleteObject(f);
            x += r.size.cx;
        }
        y += height;
        start = end + 1;
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = win32::ctl::StateOf<RichState>(hwnd);
    switch (msg) {
    case WM_NCCREATE: {
        auto* state = new RichState;
        state->formats.push_back(DefaultCharFormat());
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        ResetText(*state, cs ? cs->lpszName : nullptr);
        win32::ctl::SetState(hwnd, state);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
        delete s;
        win32::ctl::SetState<RichState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        break;
    }
    if (!s)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SETTEXT:
        ResetText(*s, reinterpret_cast<const char*>(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(hwnd, *s);
        return 0;
    case EM_SETSEL:
        SetSelection(*s, static_cast<LONG>(wParam), static_cast<LONG>(lParam));
        return 0;
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s->selMin);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s->selMax);
        return MAKELONG(std::min<LONG>(s->selMin, 0xFFFF), std::min<LONG>(s->selMax, 0xFFFF));
    case EM_EXSETSEL:
        if (auto* r = reinterpret_cast<const CHARRANGE*>(lParam))
            SetSelection(*s, r->cpMin, r->cpMax);
        return s->selMax;
    case EM_EXGETSEL:
        if (auto* r = reinterpret_cast<CHARRANGE*>(lParam))
            *r = CHARRANGE{s->selMin, s->selMax};
        return 0;
    case EM_SETCHARFORMAT:
        return SetCharFormat(hwnd, *s, wParam, reinterpret_cast<const CHARFORMAT2A*>(lParam));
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
        const int first = ParagraphOf(*s, s->selMin), last = ParagraphOf(*s, s->selMax);
        for (int p = first; p <= last && p < static_cast<int>(s->paragraphs.size()); ++p)
            Merge(s->paragraphs[static_cast<size_t>(p)], *pf);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 1;
    }
    case EM_GETPARAFORMAT: {
        auto* pf = reinterpret_cast<PARAFORMAT2*>(lParam);
        if (!pf || pf->cbSize != sizeof(PARAFORMAT2))
            return 0;
        const int p = std::min<int>(ParagraphOf(*s, s->selMin), static_cast<int>(s->paragraphs.size()) - 1);
        *pf = s->paragraphs[static_cast<size_t>(std::max(p, 0))];
        return pf->dwMask;
    }
    case EM_AUTOURLDETECT:
        s->autoUrl = wParam ? TRUE : FALSE;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case EM_GETAUTOURLDETECT:
        return s->autoUrl;
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = s->background;
        s->background = wParam ? GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case WM_GETDLGCODE:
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
    RegisterClassA(&wc);
    return TRUE;
}

FARPROC Lookup(const char* name) {
    if (name && std::strcmp(name, "RichEdit20Init") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RichEdit20Init));
    return nullptr;
}

[[maybe_unused]] const bool g_registered = (win32::RegisterBuiltInModule("riched20", &Lookup), true);

} // namespace

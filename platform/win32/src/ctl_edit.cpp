// The "Edit" class: single and multi-line text entry with selection, caret, clipboard keys,
// undo, limits, read-only and password styles, and the EN_ notifications.
#include "ctl_edit_model.h"
#include "ctl_internal.h"

#include "win32/sysinfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using win32::ctl::EditModel;

struct EditState {
    EditModel model;
    HFONT font = nullptr;
    bool modified = false;
    bool focused = false;
    bool tracking = false;
    char passwordChar = 0;
    int leftMargin = 1, rightMargin = 1;
    int scrollX = 0;      // pixels scrolled off at the left
    size_t firstLine = 0; // first visible line of a multi-line edit
    std::string typed;    // the bytes so far of a character typed as UTF-8, one WM_CHAR each
    size_t typedLength = 0;
    // A memory DC kept for measuring text: caret moves and scrolling ask on every text change.
    HDC measure = nullptr;
    ~EditState() {
        if (measure)
            DeleteDC(measure);
    }
};

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// What is shown for the text: bullets for passwords.
std::string Shown(const EditState* st, const std::string& s) {
    if (!st->passwordChar)
        return s;
    return std::string(win32::ctl::CharCount(s), st->passwordChar);
}

struct Metrics {
    int lineHeight = 16;
};

// Runs f(hdc) with the control's font selected in the control's measuring DC.
template <class F> auto WithDC(HWND hwnd, EditState* st, F f) {
    if (!st->measure)
        st->measure = CreateCompatibleDC(nullptr);
    HDC hdc = st->measure;
    HGDIOBJ old = hdc ? win32::ctl::SelectControlFont(hwnd, hdc) : nullptr;
    auto r = f(hdc);
    if (hdc)
        SelectObject(hdc, old);
    return r;
}

int LineHeight(HWND hwnd, HDC hdc) {
    TEXTMETRICA tm{};
    if (hdc && GetTextMetricsA(hdc, &tm) && tm.tmHeight > 0)
        return tm.tmHeight;
    (void)hwnd;
    return 16;
}

int TextWidth(HDC hdc, const char* s, size_t n) {
    SIZE sz{};
    if (!hdc || n == 0 || !GetTextExtentPoint32A(hdc, s, static_cast<int>(n), &sz))
        return 0;
    return sz.cx;
}

int TextWidth(HDC hdc, const std::string& s) {
    return TextWidth(hdc, s.data(), s.size());
}

// The width of text bytes [start, start + n) as shown (bullets for passwords).
int ShownWidth(HDC hdc, const EditState* st, size_t start, size_t n) {
    const std::string& t = st->model.Text();
    start = std::min(start, t.size());
    n = std::min(n, t.size() - start);
    if (st->passwordChar)
        return TextWidth(hdc, Shown(st, t.substr(start, n)));
    return TextWidth(hdc, t.data() + start, n);
}

// The x offset of a line's text in client coordinates (alignment and scrolling applied).
int LineX(HWND hwnd, HDC hdc, const EditState* st, size_t line) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = StyleOf(hwnd);
    int width = ShownWidth(hdc, st, st->model.LineStart(line), st->model.LineLength(line));
    int avail = rc.right - st->leftMargin - st->rightMargin;
    int x = st->leftMargin;
    if ((style & ES_CENTER) && !(style & ES_RIGHT))
        x += std::max(0, (avail - width) / 2);
    else if (style & ES_RIGHT)
        x += std::max(0, avail - width);
    return x - st->scrollX;
}

POINT PosOf(HWND hwnd, HDC hdc, const EditState* st, size_t pos) {
    size_t line = st->model.LineOf(pos);
    size_t start = st->model.LineStart(line);
    int lh = LineHeight(hwnd, hdc);
    POINT pt;
    pt.x = LineX(hwnd, hdc, st, line) + ShownWidth(hdc, st, start, pos - start);
    pt.y = static_cast<int>(static_cast<long long>(line) - static_cast<long long>(st->firstLine)) * lh;
    return pt;
}

size_t CharFromPoint(HWND hwnd, HDC hdc, const EditState* st, int x, int y) {
    int lh = LineHeight(hwnd, hdc);
    long long lineIdx = static_cast<long long>(st->firstLine) + (y < 0 ? -1 : y / lh);
    size_t count = st->model.LineCount();
    size_t line = static_cast<size_t>(std::clamp<long long>(lineIdx, 0, static_cast<long long>(count) - 1));
    size_t start = st->model.LineStart(line), end = start + st->model.LineLength(line);
    int lx = LineX(hwnd, hdc, st, line);
    size_t best = start;
    int prevX = lx;
    for (size_t p = start; p < end;) {
        size_t next = st->model.NextChar(p);
        int nx = lx + ShownWidth(hdc, st, start, next - start);
        if (x < (prevX + nx) / 2)
            return p;
        best = next;
        prevX = nx;
        p = next;
    }
    return best;
}

void UpdateCaret(HWND hwnd, EditState* st) {
    if (!st->focused)
        return;
    WithDC(hwnd, st, [&](HDC hdc) {
        POINT pt = PosOf(hwnd, hdc, st, st->model.Caret());
        SetCaretPos(pt.x, pt.y);
        return 0;
    });
}

// Scrolls so that the caret is visible.
void ScrollToCaret(HWND hwnd, EditState* st) {
    WithDC(hwnd, st, [&](HDC hdc) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        int lh = LineHeight(hwnd, hdc);
        size_t line = st->model.LineOf(st->model.Caret());
        size_t visible = static_cast<size_t>(std::max(1, static_cast<int>(rc.bottom) / std::max(1, lh)));
        if (line < st->firstLine)
            st->firstLine = line;
        else if (line >= st->firstLine + visible)
            st->firstLine = line - visible + 1;
        POINT pt = PosOf(hwnd, hdc, st, st->model.Caret());
        int right = rc.right - st->rightMargin;
        if (pt.x < st->leftMargin)
            st->scrollX = std::max(0, st->scrollX - (st->leftMargin - pt.x) - (rc.right / 4));
        else if (pt.x > right)
            st->scrollX += pt.x - right + rc.right / 4;
        return 0;
    });
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateCaret(hwnd, st);
}

void Changed(HWND hwnd, EditState* st) {
    st->modified = true;
    ScrollToCaret(hwnd, st);
    win32::ctl::NotifyParent(hwnd, EN_UPDATE);
    if (IsWindow(hwnd))
        win32::ctl::NotifyParent(hwnd, EN_CHANGE);
}

void SelectionMoved(HWND hwnd, EditState* st) {
    ScrollToCaret(hwnd, st);
}

bool ReadOnly(HWND hwnd) {
    return (StyleOf(hwnd) & ES_READONLY) != 0;
}

// Inserts typed or pasted text, applying the case and number styles.
void Insert(HWND hwnd, EditState* st, std::string text) {
    DWORD style = StyleOf(hwnd);
    if (style & ES_UPPERCASE)
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool complete = st->model.ReplaceSelection(text);
    Changed(hwnd, st);
    if (!complete && IsWindow(hwnd))
        win32::ctl::NotifyParent(hwnd, EN_MAXTEXT);
}

bool CopyToClipboard(HWND hwnd, EditState* st) {
    if (st->passwordChar || !st->model.HasSelection())
        return false;
    std::string sel =
        st->model.Text().substr(st->model.SelStart(), st->model.SelEnd() - st->model.SelStart());
    if (!OpenClipboard(hwnd))
        return false;
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sel.size() + 1);
    bool ok = false;
    if (mem) {
        if (void* p = GlobalLock(mem)) {
            std::memcpy(p, sel.c_str(), sel.size() + 1);
            GlobalUnlock(mem);
            ok = SetClipboardData(CF_TEXT, mem) != nullptr;
        }
        if (!ok)
            GlobalFree(mem);
    }
    CloseClipboard();
    return ok;
}

void Paste(HWND hwnd, EditState* st) {
    if (ReadOnly(hwnd) || !OpenClipboard(hwnd))
        return;
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(h)))) {
            text.assign(p, strnlen(p, GlobalSize(static_cast<HGLOBAL>(h))));
            GlobalUnlock(static_cast<HGLOBAL>(h));
        }
    }
    CloseClipboard();
    if (StyleOf(hwnd) & ES_NUMBER)
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](char c) { return !std::isdigit(static_cast<unsigned char>(c)); }),
                   text.end());
    if (!text.empty())
        Insert(hwnd, st, text);
}

void Paint(HWND hwnd, EditState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool grey = ReadOnly(hwnd) || !IsWindowEnabled(hwnd);
    HBRUSH brush = win32::ctl::ControlBrush(hwnd, hdc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                            grey ? COLOR_BTNFACE : COLOR_WINDOW);
    FillRect(hdc, &rc, brush);
    HGDIOBJ oldFont = win32::ctl::SelectControlFont(hwnd, hdc);
    if (!IsWindowEnabled(hwnd))
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    COLORREF text = GetTextColor(hdc);
    int lh = LineHeight(hwnd, hdc);
    bool showSel = st->focused || (StyleOf(hwnd) & ES_NOHIDESEL);
    size_t selS = st->model.SelStart(), selE = st->model.SelEnd();
    const std::string& t = st->model.Text();
    for (size_t line = st->firstLine; line < st->model.LineCount(); ++line) {
        int y = static_cast<int>(line - st->firstLine) * lh;
        if (y >= rc.bottom)
            break;
        size_t start = st->model.LineStart(line), end = start + st->model.LineLength(line);
        int x = LineX(hwnd, hdc, st, line);
        // Three runs: before, inside and after the selection.
        size_t cuts[4] = {start, std::clamp(selS, start, end), std::clamp(selE, start, end), end};
        if (!showSel)
            cuts[1] = cuts[2] = end;
        for (int run = 0; run < 3; ++run) {
            if (cuts[run + 1] <= cuts[run])
                continue;
            std::string s = Shown(st, t.substr(cuts[run], cuts[run + 1] - cuts[run]));
            if (run == 1) {
                SetBkMode(hdc, OPAQUE);
                SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else {
                SetBkMode(hdc, TRANSPARENT);
                SetTextColor(hdc, text);
            }
            TextOutA(hdc, x, y, s.c_str(), static_cast<int>(s.size()));
            x += TextWidth(hdc, s);
        }
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

void KeyDown(HWND hwnd, EditState* st, WPARAM vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    EditModel& m = st->model;
    size_t caret = m.Caret();
    switch (vk) {
    case VK_LEFT:
        if (!shift && m.HasSelection())
            m.MoveCaret(m.SelStart(), false);
        else
            m.MoveCaret(ctrl ? m.PrevWord(caret) : m.PrevChar(caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && m.HasSelection())
            m.MoveCaret(m.SelEnd(), false);
        else
            m.MoveCaret(ctrl ? m.NextWord(caret) : m.NextChar(caret), shift);
        break;
    case VK_HOME:
        m.MoveCaret(ctrl ? 0 : m.LineStart(m.LineOf(caret)), shift);
        break;
    case VK_END: {
        size_t line = m.LineOf(caret);
        m.MoveCaret(ctrl ? m.Text().size() : m.LineStart(line) + m.LineLength(line), shift);
        break;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        if (!m.multiLine)
            return;
        RECT rc;
        GetClientRect(hwnd, &rc);
        WithDC(hwnd, st, [&](HDC hdc) {
            int lh = LineHeight(hwnd, hdc);
            int page = std::max(1, static_cast<int>(rc.bottom) / std::max(1, lh));
            int delta = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -page : page;
            POINT pt = PosOf(hwnd, hdc, st, caret);
            long long target = static_cast<long long>(m.LineOf(caret)) + delta;
            target = std::clamp<long long>(target, 0, static_cast<long long>(m.LineCount()) - 1);
            int y = static_cast<int>(target - static_cast<long long>(st->firstLine)) * lh;
            m.MoveCaret(CharFromPoint(hwnd, hdc, st, pt.x, y), shift);
            return 0;
        });
        break;
    }
    case VK_DELETE:
        if (ReadOnly(hwnd))
            return;
        if (shift) {
            SendMessageA(hwnd, WM_CUT, 0, 0);
            return;
        }
        m.DeleteSelectionOr(true);
        Changed(hwnd, st);
        return;
    case VK_INSERT:
        if (ctrl)
            SendMessageA(hwnd, WM_COPY, 0, 0);
        else if (shift)
            SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    default:
        return;
    }
    SelectionMoved(hwnd, st);
}

void Char(HWND hwnd, EditState* st, WPARAM ch) {
    switch (ch) {
    case 0x01: // Ctrl+A
        st->model.Select(0, st->model.Text().size());
        SelectionMoved(hwnd, st);
        return;
    case 0x03:
        SendMessageA(hwnd, WM_COPY, 0, 0);
        return;
    case 0x16:
        SendMessageA(hwnd, WM_PASTE, 0, 0);
        return;
    case 0x18:
        SendMessageA(hwnd, WM_CUT, 0, 0);
        return;
    case 0x1A:
        SendMessageA(hwnd, WM_UNDO, 0, 0);
        return;
    default:
        break;
    }
    if (ReadOnly(hwnd))
        return;
    if (ch == VK_BACK) {
        st->model.DeleteSelectionOr(false);
        Changed(hwnd, st);
        return;
    }
    if (ch == '\r' || ch == '\n') {
        if (st->model.multiLine)
            Insert(hwnd, st, "\r\n");
        return;
    }
    if (ch == '\t' && !st->model.multiLine)
        return;
    if (ch < 0x20 && ch != '\t')
        return;
    // Narrow windows get a typed character as its UTF-8 bytes, one WM_CHAR each: the bytes are
    // kept until the character is whole. Values above 0xFF are code points.
    std::string s;
    uint32_t cp = static_cast<uint32_t>(ch);
    if (cp >= 0x80 && cp <= 0xFF) {
        if (cp >= 0xC2 && cp <= 0xF4) {
            st->typed.assign(1, static_cast<char>(cp));
            st->typedLength = cp < 0xE0 ? 2 : cp < 0xF0 ? 3 : 4;
            return;
        }
        if (cp > 0xBF || st->typed.empty()) { // not a UTF-8 lead byte, or a stray trail byte
            st->typed.clear();
            return;
        }
        st->typed.push_back(static_cast<char>(cp));
        if (st->typed.size() < st->typedLength)
            return;
        s.swap(st->typed);
    } else {
        st->typed.clear();
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return;
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    if ((StyleOf(hwnd) & ES_NUMBER) && !(s.size() == 1 && std::isdigit(static_cast<unsigned char>(s[0])))) {
        MessageBeep(0);
        return;
    }
    Insert(hwnd, st, s);
}

LRESULT Position(size_t v) {
    return static_cast<LRESULT>(v);
}
size_t Index(const EditState* st, LPARAM v) {
    return v < 0 ? st->model.Text().size() : std::min(static_cast<size_t>(v), st->model.Text().size());
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<EditState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        auto* s = new EditState;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        DWORD style = cs ? static_cast<DWORD>(cs->style) : 0;
        s->model.multiLine = (style & ES_MULTILINE) != 0;
        if (style & ES_PASSWORD && !s->model.multiLine)
            s->passwordChar = '*';
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            s->model.SetText(cs->lpszName);
        win32::ctl::SetState(hwnd, s);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
        delete st;
        win32::ctl::SetState<EditState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        if (st->model.multiLine) {
            code |= DLGC_WANTALLKEYS;
            auto* m = reinterpret_cast<const MSG*>(lParam);
            if (m && m->message == WM_KEYDOWN &&
                (m->wParam == VK_TAB || m->wParam == VK_ESCAPE ||
                 (m->wParam == VK_RETURN && !(StyleOf(hwnd) & ES_WANTRETURN))))
                code &= ~DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETTEXT: {
        st->model.SetText(lParam ? reinterpret_cast<const char*>(lParam) : "");
        st->scrollX = 0;
        st->firstLine = 0;
        st->modified = false;
        DefWindowProcA(hwnd, msg, wParam, lParam);
        ScrollToCaret(hwnd, st);
        win32::ctl::NotifyParent(hwnd, EN_UPDATE);
        if (IsWindow(hwnd))
            win32::ctl::NotifyParent(hwnd, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            return 0;
        size_t n = std::min(st->model.Text().size(), static_cast<size_t>(wParam) - 1);
        while (n > 0 && n < st->model.Text().size() && (st->model.Text()[n] & 0xC0) == 0x80)
            --n;
        std::memcpy(reinterpret_cast<char*>(lParam), st->model.Text().data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(st->model.Text().size());
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        if (st->focused) {
            int lh = WithDC(hwnd, st, [&](HDC hdc) { return LineHeight(hwnd, hdc); });
            CreateCaret(hwnd, nullptr, 1, lh);
            ShowCaret(hwnd);
            UpdateCaret(hwnd, st);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS: {
        st->focused = true;
        int lh = WithDC(hwnd, st, [&](HDC hdc) { return LineHeight(hwnd, hdc); });
        CreateCaret(hwnd, nullptr, 1, lh);
        UpdateCaret(hwnd, st);
        ShowCaret(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        win32::ctl::NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        st->focused = false;
        if (st->tracking && GetCapture() == hwnd)
            ReleaseCapture();
        st->tracking = false;
        DestroyCaret();
        InvalidateRect(hwnd, nullptr, TRUE);
        win32::ctl::NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        KeyDown(hwnd, st, wParam);
        return 0;
    case WM_CHAR:
        Char(hwnd, st, wParam);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        if (!IsWindow(hwnd) || GetFocus() != hwnd)
            return 0;
        size_t pos = WithDC(hwnd, st, [&](HDC hdc) {
            return CharFromPoint(hwnd, hdc, st, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        });
        st->model.MoveCaret(pos, (wParam & MK_SHIFT) != 0);
        SetCapture(hwnd);
        st->tracking = true;
        SelectionMoved(hwnd, st);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        size_t pos = WithDC(hwnd, st, [&](HDC hdc) {
            return CharFromPoint(hwnd, hdc, st, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        });
        size_t s = 0, e = 0;
        st->model.WordAt(pos, &s, &e);
        st->model.Select(s, e);
        SelectionMoved(hwnd, st);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (st->tracking) {
            size_t pos = WithDC(hwnd, st, [&](HDC hdc) {
                return CharFromPoint(hwnd, hdc, st, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            });
            st->model.MoveCaret(pos, true);
            SelectionMoved(hwnd, st);
        }
        return 0;
    case WM_LBUTTONUP:
        if (st->tracking) {
            st->tracking = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        st->tracking = false;
        return 0;
    case WM_COPY:
        CopyToClipboard(hwnd, st);
        return 0;
    case WM_CUT:
        if (!ReadOnly(hwnd) && CopyToClipboard(hwnd, st)) {
            st->model.ReplaceSelection("");
            Changed(hwnd, st);
        }
        return 0;
    case WM_PASTE:
        Paste(hwnd, st);
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(hwnd) && st->model.HasSelection()) {
            st->model.ReplaceSelection("");
            Changed(hwnd, st);
        }
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (!st->model.CanUndo())
            return FALSE;
        st->model.Undo();
        Changed(hwnd, st);
        return TRUE;
    case EM_CANUNDO:
        return st->model.CanUndo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        st->model.ClearUndo();
        return 0;
    case EM_GETSEL: {
        size_t s = st->model.SelStart(), e = st->model.SelEnd();
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
        return (s > 0xFFFF || e > 0xFFFF) ? -1 : MAKELRESULT(static_cast<WORD>(s), static_cast<WORD>(e));
    }
    case EM_SETSEL: {
        // A start of -1 only removes the selection; an end of -1 means the end of the text.
        auto start = static_cast<INT_PTR>(static_cast<int>(wParam));
        auto end = static_cast<INT_PTR>(static_cast<int>(lParam));
        if (start < 0)
            st->model.MoveCaret(st->model.Caret(), false);
        else
            st->model.Select(Index(st, start), Index(st, end));
        SelectionMoved(hwnd, st);
        return 0;
    }
    case EM_REPLACESEL: {
        const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        bool complete = st->model.ReplaceSelection(text, wParam != 0);
        Changed(hwnd, st);
        if (!complete && IsWindow(hwnd))
            win32::ctl::NotifyParent(hwnd, EN_MAXTEXT);
        return 0;
    }
    case EM_LIMITTEXT:
        st->model.SetLimit(wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(st->model.Limit());
    case EM_GETMODIFY:
        return st->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        st->modified = wParam != 0;
        return 0;
    case EM_SETREADONLY: {
        DWORD style = StyleOf(hwnd);
        SetWindowLongA(hwnd, GWL_STYLE,
                       static_cast<LONG>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        if (!st->model.multiLine) {
            st->passwordChar = static_cast<char>(wParam);
            DWORD style = StyleOf(hwnd);
            SetWindowLongA(hwnd, GWL_STYLE,
                           static_cast<LONG>(wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case EM_GETPASSWORDCHAR:
        return static_cast<unsigned char>(st->passwordChar);
    case EM_GETLINECOUNT:
        return Position(st->model.LineCount());
    case EM_LINEINDEX: {
        auto line = static_cast<INT_PTR>(static_cast<int>(wParam));
        size_t l = line < 0 ? st->model.LineOf(st->model.Caret()) : static_cast<size_t>(line);
        return l < st->model.LineCount() ? Position(st->model.LineStart(l)) : -1;
    }
    case EM_LINEFROMCHAR: {
        auto pos = static_cast<INT_PTR>(static_cast<int>(wParam));
        size_t p =
            pos < 0 ? st->model.SelStart() : std::min(static_cast<size_t>(pos), st->model.Text().size());
        return Position(st->model.LineOf(p));
    }
    case EM_LINELENGTH: {
        auto pos = static_cast<INT_PTR>(static_cast<int>(wParam));
        size_t p =
            pos < 0 ? st->model.SelStart() : std::min(static_cast<size_t>(pos), st->model.Text().size());
        return Position(st->model.LineLength(st->model.LineOf(p)));
    }
    case EM_GETLINE: {
        // The buffer's first WORD holds its size; the line is copied without a terminator.
        size_t line = st->model.multiLine ? static_cast<size_t>(wParam) : 0;
        if (!lParam || line >= st->model.LineCount())
            return 0;
        char* buf = reinterpret_cast<char*>(lParam);
        WORD size = 0;
        std::memcpy(&size, buf, sizeof size);
        size_t n = std::min<size_t>(size, st->model.LineLength(line));
        std::memcpy(buf, st->model.Text().data() + st->model.LineStart(line), n);
        return Position(n);
    }
    case EM_GETFIRSTVISIBLELINE:
        return Position(st->model.multiLine ? st->firstLine : 0);
    case EM_LINESCROLL:
        if (st->model.multiLine) {
            long long first = static_cast<long long>(st->firstLine) + static_cast<int>(lParam);
            st->firstLine = static_cast<size_t>(
                std::clamp<long long>(first, 0, static_cast<long long>(st->model.LineCount()) - 1));
            InvalidateRect(hwnd, nullptr, TRUE);
            UpdateCaret(hwnd, st);
            return TRUE;
        }
        return FALSE;
    case EM_SCROLLCARET:
        ScrollToCaret(hwnd, st);
        return TRUE;
    case EM_SETMARGINS:
        if (wParam & 1u) // EC_LEFTMARGIN
            st->leftMargin = static_cast<int>(LOWORD(lParam));
        if (wParam & 2u) // EC_RIGHTMARGIN
            st->rightMargin = static_cast<int>(HIWORD(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case EM_GETMARGINS:
        return MAKELRESULT(static_cast<WORD>(st->leftMargin), static_cast<WORD>(st->rightMargin));
    case EM_GETRECT:
        if (lParam) {
            RECT* r = reinterpret_cast<RECT*>(lParam);
            GetClientRect(hwnd, r);
            r->left += st->leftMargin;
            r->right -= st->rightMargin;
        }
        return 0;
    case EM_POSFROMCHAR: {
        size_t p = static_cast<size_t>(wParam);
        if (p > st->model.Text().size())
            return -1;
        POINT pt = WithDC(hwnd, st, [&](HDC hdc) { return PosOf(hwnd, hdc, st, p); });
        return MAKELRESULT(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    }
    case EM_CHARFROMPOS: {
        size_t p = WithDC(hwnd, st, [&](HDC hdc) {
            return CharFromPoint(hwnd, hdc, st, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        });
        return MAKELRESULT(static_cast<WORD>(p), static_cast<WORD>(st->model.LineOf(p)));
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterEditClass() {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = EditProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = WC_EDITA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl

// The date-time picker ("SysDateTimePick32"): the date or time shown through a format of
// fields (d, dd, M, MM, yy, yyyy, H, HH, h, hh, m, mm, s, ss, 'literal'), edited one field at a
// time with arrows and digits, each change told with DTN_DATETIMECHANGE. Without DTS_UPDOWN a drop
// button at the right opens a month calendar (DTN_DROPDOWN, DTN_CLOSEUP); DTS_UPDOWN pickers
// have an up-down control as their first child instead.
#include "ctl_internal.h"

#include "win32/timeapi.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Literal covers the fixed text between fields; MoveField steps over it, so it never becomes the
// edited segment.
enum class Field { Literal, Day, Month, Year, Hour24, Hour12, Minute, Second };

// One piece of the shown text. Parse builds the list from the format, and Render turns each piece
// back into text.
struct Segment {
    Field field = Field::Literal;
    int width = 0;    // digits shown (2 pads with zero, 4 for years)
    std::string text; // literals
};

// The state of one picker window, allocated in WM_NCCREATE and freed in WM_NCDESTROY. The time in
// st stays filled in while none is set, so a later choice has a time to start from.
struct PickState {
    SYSTEMTIME st{};
    bool none = false; // DTS_SHOWNONE: no date
    std::vector<Segment> segs;
    // An index into segs that always names an editable field, or -1 when the format has none; the
    // key handlers check for -1 before indexing.
    int active = -1;   // the edited segment
    std::string typed; // digits typed into it so far
    // Each bound counts only while its flag below is set.
    SYSTEMTIME min{}, max{};
    bool hasMin = false, hasMax = false;
    // Null until WM_SETFONT gives one; SelectControlFont then falls back to the default GUI font.
    HFONT font = nullptr;
    bool focused = false;
    // Also serves as the open flag: null means closed, and Paint draws the drop button sunken
    // while it is set.
    HWND calendar = nullptr; // the open drop-down month calendar
};

bool Leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysIn(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The remainder keeps the index inside the table for month 0, which reads December's entry.
    return m == 2 && Leap(y) ? 29 : days[(m - 1 + 12) % 12];
}

// The month is tested before the day, so DaysIn sees only months 1 to 12 here. The years are those
// a SYSTEMTIME can hold.
bool Valid(const SYSTEMTIME& t) {
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysIn(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
           t.wMilliseconds < 1000;
}

// Packs the time into one number that sorts in time order. Each factor exceeds the largest value
// of its part (13 for months, 32 for days), so no part spills into the next. It is not a count of
// seconds, and it leaves out milliseconds and the weekday.
long long Key(const SYSTEMTIME& t) {
    return ((((static_cast<long long>(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 24 + t.wHour) * 60 +
            t.wMinute) *
               60 +
           t.wSecond;
}

// Fills in wDayOfWeek from the date, which must be valid and not before 1601.
void WeekDay(SYSTEMTIME& t) {
    // Days counted from 1601-01-01, a Monday.
    long long days = 0;
    for (int y = 1601; y < t.wYear; ++y)
        days += Leap(y) ? 366 : 365;
    for (int m = 1; m < t.wMonth; ++m)
        days += DaysIn(t.wYear, m);
    days += t.wDay - 1;
    // Sunday is 0, so the Monday the count starts from needs the added 1: 1601-01-01 gives (0 + 1)
    // % 7 = 1, and 1601-01-07 gives (6 + 1) % 7 = 0.
    t.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
}

// Splits a format into fields and fixed text. "HH:mm" becomes an Hour24 of width 2, the literal
// ":" and a Minute of width 2.
std::vector<Segment> Parse(const std::string& fmt) {
    std::vector<Segment> out;
    // Joins neighbouring fixed text into one segment, so quoted and plain chars side by side are
    // drawn as one piece.
    auto literal = [&](const std::string& s) {
        if (!out.empty() && out.back().field == Field::Literal)
            out.back().text += s;
        else
            out.push_back({Field::Literal, 0, s});
    };
    for (size_t i = 0; i < fmt.size();) {
        char c = fmt[i];
        if (c == '\'') {
            // A quote that is never closed takes the rest of the format as fixed text.
            size_t end = fmt.find('\'', i + 1);
            literal(fmt.substr(i + 1, (end == std::string::npos ? fmt.size() : end) - i - 1));
            i = end == std::string::npos ? fmt.size() : end + 1;
            continue;
        }
        // The length of the run of equal letters decides the field's width.
        size_t n = 1;
        while (i + n < fmt.size() && fmt[i + n] == c)
            ++n;
        Field f = Field::Literal;
        switch (c) {
        case 'd':
            f = Field::Day;
            break;
        case 'M':
            f = Field::Month;
            break;
        case 'y':
            f = Field::Year;
            break;
        case 'H':
            f = Field::Hour24;
            break;
        case 'h':
            f = Field::Hour12;
            break;
        case 'm':
            f = Field::Minute;
            break;
        case 's':
            f = Field::Second;
            break;
        default:
            break;
        }
        if (f == Field::Literal) {
            literal(fmt.substr(i, n));
        } else {
            // Years are shown with two digits or, from three letters up, with four; the other
            // fields stop at two.
            int width = f == Field::Year ? (n >= 3 ? 4 : 2) : static_cast<int>(std::min<size_t>(n, 2));
            out.push_back({f, width, {}});
        }
        i += n;
    }
    return out;
}

std::string DefaultFormat(DWORD style) {
    // DTS_TIMEFORMAT has more than one bit and shares one with DTS_UPDOWN, so all its bits must
    // match. A plain test for nonzero would take a date picker with an up-down for a time picker.
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
        return "HH:mm:ss";
    return "dd.MM.yyyy";
}

int ValueOf(const SYSTEMTIME& t, Field f) {
    switch (f) {
    case Field::Day:
        return t.wDay;
    case Field::Month:
        return t.wMonth;
    case Field::Year:
        return t.wYear;
    case Field::Hour24:
        return t.wHour;
    case Field::Hour12:
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        return t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    case Field::Minute:
        return t.wMinute;
    case Field::Second:
        return t.wSecond;
    default:
        return 0;
    }
}

std::string Render(const PickState* st, int seg) {
    const Segment& s = st->segs[static_cast<size_t>(seg)];
    if (s.field == Field::Literal)
        return s.text;
    int v = ValueOf(st->st, s.field);
    // 2005 becomes 5 here, and the zero padding below makes it "05".
    if (s.field == Field::Year && s.width == 2)
        v %= 100;
    char buf[16];
    // The width is a minimum: with width 1, 7 gives "7" and 12 still gives "12".
    std::snprintf(buf, sizeof buf, "%0*d", s.width, v);
    return buf;
}

// Joins all segments into the text that WM_GETTEXT and WM_GETTEXTLENGTH answer, so both agree with
// what is painted.
std::string FullText(const PickState* st) {
    std::string s;
    for (size_t i = 0; i < st->segs.size(); ++i)
        s += Render(st, static_cast<int>(i));
    return s;
}

// Sets one field, keeping the day inside its month; answers the changed time.
SYSTEMTIME WithField(SYSTEMTIME t, Field f, int v) {
    switch (f) {
    case Field::Day:
        t.wDay = static_cast<WORD>(v);
        break;
    case Field::Month:
        t.wMonth = static_cast<WORD>(v);
        break;
    case Field::Year:
        t.wYear = static_cast<WORD>(v);
        break;
    case Field::Hour24:
        t.wHour = static_cast<WORD>(v);
        break;
    case Field::Hour12:
        // The half of the day is kept and 12 counts as 0 within it: at 15:00, a value of 4 gives
        // 12 + 4 = 16 and a value of 12 gives 12 + 0 = 12.
        t.wHour = static_cast<WORD>((t.wHour >= 12 ? 12 : 0) + v % 12);
        break;
    case Field::Minute:
        t.wMinute = static_cast<WORD>(v);
        break;
    case Field::Second:
        t.wSecond = static_cast<WORD>(v);
        break;
    default:
        break;
    }
    // This must follow the switch, since the limit depends on the new month and year: 31 March
    // 2024 with month 2 becomes 29 February.
    t.wDay = static_cast<WORD>(std::min<int>(t.wDay, DaysIn(t.wYear, t.wMonth)));
    return t;
}

// Gives the limits for typing and stepping. The day's upper limit follows the month and year of t,
// so it is 30 in April.
void FieldRange(const SYSTEMTIME& t, Field f, int* lo, int* hi) {
    switch (f) {
    case Field::Day:
        *lo = 1, *hi = DaysIn(t.wYear, t.wMonth);
        break;
    case Field::Month:
        *lo = 1, *hi = 12;
        break;
    case Field::Year:
        *lo = 1601, *hi = 9999;
        break;
    case Field::Hour24:
        *lo = 0, *hi = 23;
        break;
    case Field::Hour12:
        *lo = 1, *hi = 12;
        break;
    case Field::Minute:
    case Field::Second:
        *lo = 0, *hi = 59;
        break;
    default:
        *lo = *hi = 0;
        break;
    }
}

// Both bounds are inclusive, and a bound that is not set lets everything through.
bool InRange(const PickState* st, const SYSTEMTIME& t) {
    return (!st->hasMin || Key(t) >= Key(st->min)) && (!st->hasMax || Key(t) <= Key(st->max));
}

// Repaints and tells the parent with the state as it stands, so the new time must be stored before
// the call.
void Changed(HWND hwnd, PickState* st) {
    InvalidateRect(hwnd, nullptr, TRUE);
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    NMDATETIMECHANGE nm{};
    nm.nmhdr.hwndFrom = hwnd;
    nm.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.nmhdr.code = DTN_DATETIMECHANGE;
    nm.dwFlags = st->none ? GDT_NONE : GDT_VALID;
    nm.st = st->st;
    // The message is handled before SendMessageA returns, so the structure can live on the stack.
    SendMessageA(parent, WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// A change by the person: applied when it stays a valid time inside the range.
void UserSet(HWND hwnd, PickState* st, const SYSTEMTIME& t) {
    SYSTEMTIME n = t;
    // An unchanged time stops here too, so the parent hears only of real changes. Times that
    // differ in milliseconds alone count as equal.
    if (!Valid(n) || !InRange(st, n) || Key(n) == Key(st->st))
        return;
    WeekDay(n);
    st->st = n;
    Changed(hwnd, st);
}

// Moves to the next editable field in direction dir, wrapping at the ends. With no active field, a
// step forward begins at the first segment and a step back at the last.
void MoveField(PickState* st, int dir) {
    int n = static_cast<int>(st->segs.size());
    for (int k = 1; k <= n; ++k) {
        // Adding n * 2 keeps the left side of the remainder from going negative: with n = 5,
        // active = 0 and dir = -1, the first try is (0 - 1 + 10) % 5 = 4.
        int i = ((st->active < 0 ? (dir > 0 ? -1 : 0) : st->active) + dir * k + n * 2) % n;
        if (st->segs[static_cast<size_t>(i)].field != Field::Literal) {
            st->active = i;
            // Digits typed into the old field must not run on into the new one.
            st->typed.clear();
            return;
        }
    }
}

void Paint(HWND hwnd, PickState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The whole client area is filled here, which is why WM_ERASEBKGND has nothing to do.
    FillRect(hdc, &rc, win32::ctl::ControlBrush(hwnd, hdc, WM_CTLCOLOREDIT, COLOR_WINDOW));
    // This sends WM_GETFONT back to the picker itself, which answers the font kept in its state.
    HGDIOBJ old = win32::ctl::SelectControlFont(hwnd, hdc);
    bool grey = st->none || !IsWindowEnabled(hwnd);
    COLORREF text = GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    int x = 3;
    for (size_t i = 0; i < st->segs.size(); ++i) {
        std::string s = Render(st, static_cast<int>(i));
        SIZE sz{};
        GetTextExtentPoint32A(hdc, s.c_str(), static_cast<int>(s.size()), &sz);
        // The highlight needs the focus and a date, so a picker showing no date marks no field.
        bool hot = st->focused && static_cast<int>(i) == st->active && !st->none;
        if (hot) {
            RECT h{x, 2, x + sz.cx, rc.bottom - 2};
            FillRect(hdc, &h, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        // The text is drawn without a background of its own, so the highlight behind it stays
        // visible.
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        TextOutA(hdc, x, std::max(0, (static_cast<int>(rc.bottom) - sz.cy) / 2), s.c_str(),
                 static_cast<int>(s.size()));
        x += sz.cx;
    }
    if (!(GetWindowLongA(hwnd, GWL_STYLE) & DTS_UPDOWN)) {
        // The drop button that opens the month calendar.
        RECT strip = rc;
        strip.left = std::max(strip.left, strip.right - GetSystemMetrics(SM_CXVSCROLL));
        FillRect(hdc, &strip, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &strip, st->calendar ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        const int cx = (strip.left + strip.right) / 2, cy = (strip.top + strip.bottom) / 2;
        // A downward triangle 8 pixels wide and 4 high around the strip's centre.
        const POINT arrow[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
        HGDIOBJ oldBrush = SelectObject(hdc, GetSysColorBrush(COLOR_BTNTEXT));
        HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
        Polygon(hdc, arrow, 3);
        SelectObject(hdc, oldPen);
        SelectObject(hdc, oldBrush);
    }
    // The font that was there before must go back before EndPaint releases the DC.
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

// The drop strip of a picker without DTS_UPDOWN: the right part as wide as a scroll bar.
bool InDropStrip(HWND hwnd, int x) {
    if (GetWindowLongA(hwnd, GWL_STYLE) & DTS_UPDOWN)
        return false;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // This must match the strip that Paint draws. In a client area 200 wide with a scroll bar
    // width of 17, x from 183 to 199 counts.
    return x >= rc.right - GetSystemMetrics(SM_CXVSCROLL) && x < rc.right;
}

// For notifications that carry nothing beyond the header, here DTN_DROPDOWN and DTN_CLOSEUP.
void TellParent(HWND hwnd, UINT code) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    NMHDR nm{};
    nm.hwndFrom = hwnd;
    nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.code = code;
    SendMessageA(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CloseCalendar(HWND hwnd, PickState* st) {
    if (!st->calendar)
        return;
    HWND calendar = st->calendar;
    // Cleared before the window is destroyed, because losing the focus can bring NM_KILLFOCUS back
    // to the picker. The nested call then finds no calendar and returns, and DTN_CLOSEUP is sent
    // once.
    st->calendar = nullptr;
    DestroyWindow(calendar);
    TellParent(hwnd, DTN_CLOSEUP);
}

void OpenCalendar(HWND hwnd, PickState* st) {
    if (st->calendar)
        return;
    RECT window;
    GetWindowRect(hwnd, &window);
    // Created hidden and with a placeholder size, since only the calendar itself can tell how much
    // room a month needs.
    HWND calendar = CreateWindowExA(0, MONTHCAL_CLASSA, "", WS_POPUP | WS_BORDER, window.left, window.bottom, 10, 10,
                                    hwnd, nullptr, nullptr, nullptr);
    if (!calendar)
        return;
    win32::ctl::SetNotifyTarget(calendar, hwnd); // a popup's owner is the top-level window
    RECT need{0, 0, 0, 0};
    SendMessageA(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
    // The 2 extra pixels in each direction make room for the one-pixel border on both sides.
    SetWindowPos(calendar, nullptr, window.left, window.bottom, need.right + 2, need.bottom + 2,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (!st->none)
        SendMessageA(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st->st));
    st->calendar = calendar;
    TellParent(hwnd, DTN_DROPDOWN);
    // The parent may answer DTN_DROPDOWN by closing the calendar with DTM_CLOSEMONTHCAL, so it is
    // shown only if it is still open.
    if (st->calendar) {
        ShowWindow(calendar, SW_SHOW);
        SetFocus(calendar);
    }
}

LRESULT CALLBACK PickProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<PickState>(hwnd);
    // Messages can arrive before WM_NCCREATE has set the state and after WM_NCDESTROY has cleared
    // it; they get the default handling.
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        auto* s = new PickState;
        GetLocalTime(&s->st);
        // The fields go no finer than seconds, so the starting time has no milliseconds either.
        s->st.wMilliseconds = 0;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        s->segs = Parse(DefaultFormat(cs ? static_cast<DWORD>(cs->style) : 0));
        // Makes the first field of the format the edited one, the day in "dd.MM.yyyy".
        MoveField(s, 1);
        win32::ctl::SetState(hwnd, s);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
        // DTS_UPDOWN: an up-down control as the first child steps the edited field.
        if (GetWindowLongA(hwnd, GWL_STYLE) & DTS_UPDOWN) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            const int w = GetSystemMetrics(SM_CXVSCROLL);
            CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE, std::max(0, static_cast<int>(rc.right) - w),
                            0, w, rc.bottom, hwnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        }
        return 0;
    case WM_SIZE:
        // Only a DTS_UPDOWN picker creates a child; it is kept at the right edge over the full
        // height.
        if (HWND spin = GetWindow(hwnd, GW_CHILD)) {
            const int w = GetSystemMetrics(SM_CXVSCROLL);
            MoveWindow(spin, std::max(0, static_cast<int>(LOWORD(lParam)) - w), 0, w, HIWORD(lParam), TRUE);
        }
        return 0;
    case WM_NOTIFY: {
        // Only the header is read until the code is known, since other notifications carry other
        // structures behind it.
        const auto* nm = reinterpret_cast<const NMUPDOWN*>(lParam);
        if (nm && nm->hdr.code == UDN_DELTAPOS && GetParent(nm->hdr.hwndFrom) == hwnd) {
            // A click on the up-down is turned into an arrow key, so wrapping, range checks and
            // the change notification work the same for both.
            SendMessageA(hwnd, WM_KEYDOWN, nm->iDelta > 0 ? VK_UP : VK_DOWN, 0);
            return 1; // the field took the step; the up-down keeps no position of its own
        }
        if (nm && st->calendar && nm->hdr.hwndFrom == st->calendar) {
            if (nm->hdr.code == MCN_SELECT) {
                const auto* sel = reinterpret_cast<const NMSELCHANGE*>(lParam);
                // The calendar supplies only the date; the time of day stays as the picker had it.
                SYSTEMTIME t = st->st;
                t.wYear = sel->stSelStart.wYear;
                t.wMonth = sel->stSelStart.wMonth;
                t.wDay = sel->stSelStart.wDay;
                st->none = false;
                UserSet(hwnd, st, t);
                CloseCalendar(hwnd, st);
            } else if (nm->hdr.code == NM_KILLFOCUS) {
                CloseCalendar(hwnd, st);
            }
        }
        return 0;
    }
    case WM_NCDESTROY:
        // The calendar is a popup owned by the top-level window, so it would not go away together
        // with the picker.
        if (st->calendar)
            DestroyWindow(st->calendar);
        delete st;
        win32::ctl::SetState<PickState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        // Without this, a dialog would use the arrow keys to move between its controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_GETTEXT: {
        std::string t = FullText(st);
        if (!lParam || wParam == 0)
            return 0;
        // One char of the caller's buffer is kept for the terminator, so longer text is cut to
        // wParam - 1 chars.
        size_t n = std::min(t.size(), static_cast<size_t>(wParam) - 1);
        t.copy(reinterpret_cast<char*>(lParam), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(FullText(st).size());
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        st->focused = msg == WM_SETFOCUS;
        // Digits typed before a change of focus do not count towards what is typed afterwards.
        st->typed.clear();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        if (InDropStrip(hwnd, static_cast<short>(LOWORD(lParam)))) {
            if (st->calendar)
                CloseCalendar(hwnd, st);
            else
                OpenCalendar(hwnd, st);
        }
        return 0;
    case DTM_GETMONTHCAL:
        return reinterpret_cast<LRESULT>(st->calendar);
    case DTM_CLOSEMONTHCAL:
        CloseCalendar(hwnd, st);
        return 0;
    case WM_KEYDOWN: {
        if (st->none || st->active < 0)
            return 0;
        Field f = st->segs[static_cast<size_t>(st->active)].field;
        int lo = 0, hi = 0;
        FieldRange(st->st, f, &lo, &hi);
        int v = ValueOf(st->st, f);
        switch (wParam) {
        case VK_LEFT:
            MoveField(st, -1);
            break;
        case VK_RIGHT:
            MoveField(st, 1);
            break;
        case VK_UP:
            // Stepping wraps within the field and leaves the others alone, except that the day may
            // be cut to fit: December goes to January of the same year. UserSet drops a result
            // outside the allowed range.
            UserSet(hwnd, st, WithField(st->st, f, v >= hi ? lo : v + 1));
            break;
        case VK_DOWN:
            UserSet(hwnd, st, WithField(st->st, f, v <= lo ? hi : v - 1));
            break;
        case VK_HOME:
            UserSet(hwnd, st, WithField(st->st, f, lo));
            break;
        case VK_END:
            UserSet(hwnd, st, WithField(st->st, f, hi));
            break;
        // This returns before typed is cleared. The key-down of a digit arrives ahead of its
        // WM_CHAR, so clearing here would lose the first digit of every two-digit entry.
        default:
            return 0;
        }
        st->typed.clear();
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_CHAR: {
        if (st->none || st->active < 0 || wParam < '0' || wParam > '9')
            return 0;
        const Segment& seg = st->segs[static_cast<size_t>(st->active)];
        st->typed += static_cast<char>(wParam);
        // The string holds nothing but digits and is cleared once the field is full, so the
        // conversion cannot fail.
        int v = std::stoi(st->typed);
        int lo = 0, hi = 0;
        FieldRange(st->st, seg.field, &lo, &hi);
        size_t digits = seg.field == Field::Year ? 4 : 2;
        if (seg.field == Field::Year && seg.width == 2)
            v += 2000;
        // A partial number is applied at once if it fits: typing 12 into the month sets January
        // first and then December. One that does not fit yet, such as the 2 of 2024 in a
        // four-digit year, just waits for more digits.
        if (v >= lo && v <= hi)
            UserSet(hwnd, st, WithField(st->st, seg.field, v));
        // A field is also full when another digit could not fit: 3 as a month moves on, since 30 >
        // 12, while 1 waits because 10 to 12 are possible.
        if (st->typed.size() >= digits || v * 10 > hi)
            MoveField(st, 1); // the field is full: on to the next one
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case DTM_GETSYSTEMTIME:
        if (!lParam)
            return GDT_ERROR;
        if (st->none)
            return GDT_NONE;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = st->st;
        return GDT_VALID;
    case DTM_SETSYSTEMTIME: {
        // Clearing the date is allowed only with DTS_SHOWNONE.
        if (static_cast<int>(wParam) == GDT_NONE) {
            if (!(GetWindowLongA(hwnd, GWL_STYLE) & DTS_SHOWNONE))
                return FALSE;
            st->none = true;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        auto* t = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (static_cast<int>(wParam) != GDT_VALID || !t || !Valid(*t) || !InRange(st, *t))
            return FALSE;
        // A time set by the program is repainted but not announced; DTN_DATETIMECHANGE goes out
        // only through UserSet.
        st->st = *t;
        WeekDay(st->st);
        st->none = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case DTM_SETRANGE: {
        // Points to two times, the minimum first and the maximum second; only those named in
        // wParam are read.
        auto* r = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if ((wParam & (GDTR_MIN | GDTR_MAX)) && !r)
            return FALSE;
        // Both bounds are checked before anything is stored, so a refused call leaves the old
        // range in place.
        if (((wParam & GDTR_MIN) && !Valid(r[0])) || ((wParam & GDTR_MAX) && !Valid(r[1])))
            return FALSE;
        // A bound that wParam does not name is lifted, not kept.
        st->hasMin = (wParam & GDTR_MIN) != 0;
        st->hasMax = (wParam & GDTR_MAX) != 0;
        if (st->hasMin)
            st->min = r[0];
        if (st->hasMax)
            st->max = r[1];
        // The shown time moves inside the new range.
        if (st->hasMin && Key(st->st) < Key(st->min))
            st->st = st->min;
        if (st->hasMax && Key(st->st) > Key(st->max))
            st->st = st->max;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case DTM_GETRANGE: {
        auto* r = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!r)
            return 0;
        if (st->hasMin)
            r[0] = st->min;
        if (st->hasMax)
            r[1] = st->max;
        // The answer tells which of the two entries were filled in; the others are left as the
        // caller had them.
        return (st->hasMin ? GDTR_MIN : 0) | (st->hasMax ? GDTR_MAX : 0);
    }
    case DTM_SETFORMATA:
        // A null format brings back the default for the window's style.
        st->segs = Parse(lParam ? reinterpret_cast<const char*>(lParam)
                                : DefaultFormat(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE))));
        // The old index may lie past the end of the new list or name a literal, so the search
        // starts afresh.
        st->active = -1;
        MoveField(st, 1);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterDateTimeClass() {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets every module in the process create pickers by the class name alone.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = PickProc;
    // Room for one pointer in each window.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = DATETIMEPICK_CLASSA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl

// The month calendar ("SysMonthCal32"): the selected date's month as six weeks from Monday, with
// the days of the neighbouring months in grey, French month and day names, and arrows to the
// previous and next month in the title. A click on a day selects it and tells the owner (else the
// parent, or the window named as its notify target) MCN_SELECT; Escape tells it NM_KILLFOCUS.
#include "ctl_internal.h"

#include "win32/timeapi.h"

#include <cstdio>
#include <string>

namespace {

// Keeps one CalState for a window, with the selected date apart from the month on view, and works
// the grid out from that month. CellDate turns a grid cell into a date for both Paint and HitTest,
// so a click picks the day that is drawn there. A click goes from MonthCalProc through HitTest to
// Shift for the arrows, or to SetSelection and then Tell for a day. The state is made in
// WM_NCCREATE and deleted in WM_NCDESTROY; outside that span messages go to DefWindowProcA. These
// sizes are in pixels, and kTitle is also the width of an arrow.
constexpr int kTitle = 20, kNames = 16, kCellW = 24, kCellH = 16, kRows = 6;

const char* const kMonths[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                 "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char* const kDays[7] = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};

struct CalState {
    SYSTEMTIME sel{};   // the selected date
    int year = 2000;    // the month shown
    int month = 1;
};

bool Leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// m must be 1 to 12, since it indexes the table; CellDate and SetSelection see to that before they
// call.
int DaysIn(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}
// Days since 1970-01-01 of a civil date.
long long DaysFromCivil(int y, int m, int d) {
    // The year is counted from March, which puts the leap day at its end, so January and February
    // belong to the year before. For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
// 0 Monday .. 6 Sunday.
int MondayIndex(int y, int m, int d) {
    const long long days = DaysFromCivil(y, m, d); // 1970-01-01 was a Thursday
    // The remainder is negative before 1970, hence the 7 added first. Day 0 gives 10 % 7 = 3, a
    // Thursday; day -1 gives 9 % 7 = 2, a Wednesday.
    return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

SYSTEMTIME Date(int y, int m, int d) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    // SYSTEMTIME counts weekdays from Sunday as 0, so Monday's 0 becomes 1 and Sunday's 6 becomes
    // 0.
    t.wDayOfWeek = static_cast<WORD>((MondayIndex(y, m, d) + 1) % 7);
    return t;
}

// The date of grid cell (row, col) and -1, 0 or 1 for the previous, shown or next month.
SYSTEMTIME CellDate(const CalState* st, int row, int col, int* which) {
    const int lead = MondayIndex(st->year, st->month, 1);
    // February 2024 starts on a Thursday, so lead is 3: cell (0, 0) gives -2, which is 31 - 2 = 29
    // January, and cell (4, 4) gives 30, which is 30 - 29 = 1 March. The value runs from -5 to 42,
    // so a correction by one month is enough.
    int day = row * 7 + col - lead + 1;
    int y = st->year, m = st->month;
    *which = 0;
    if (day < 1) {
        m -= 1;
        if (m < 1)
            m = 12, y -= 1;
        day += DaysIn(y, m);
        *which = -1;
    } else if (day > DaysIn(y, m)) {
        // The shown month's length comes off before m moves on; the branch above steps m first
        // because it needs the previous month's length.
        day -= DaysIn(y, m);
        m += 1;
        if (m > 12)
            m = 1, y += 1;
        *which = 1;
    }
    return Date(y, m, day);
}

// Fills `date`, which may be null, only when the point is on a day cell; the other answers leave
// it as it was.
UINT HitTest(HWND hwnd, const CalState* st, POINT p, SYSTEMTIME* date) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (p.x < 0 || p.y < 0 || p.x >= rc.right || p.y >= rc.bottom)
        return MCHT_NOWHERE;
    if (p.y < kTitle) {
        if (p.x < kTitle)
            return MCHT_TITLEBTNPREV;
        // This arrow keeps to the window's right edge, as in Paint, while the grid keeps to the
        // left whatever the width.
        if (p.x >= rc.right - kTitle)
            return MCHT_TITLEBTNNEXT;
        return MCHT_TITLE;
    }
    if (p.y < kTitle + kNames)
        return MCHT_CALENDARDAY;
    const int row = (p.y - kTitle - kNames) / kCellH, col = p.x / kCellW;
    if (row >= kRows || col >= 7)
        return MCHT_CALENDAR;
    int which = 0;
    const SYSTEMTIME d = CellDate(st, row, col, &which);
    if (date)
        *date = d;
    return which < 0 ? MCHT_CALENDARDATEPREV : which > 0 ? MCHT_CALENDARDATENEXT : MCHT_CALENDARDATE;
}

// Sends synchronously, so the structure can live on the stack. The receiver can read it as an
// NMHDR because that header comes first; without a date both ends of the range stay zero.
void Tell(HWND hwnd, UINT code, const SYSTEMTIME* date) {
    HWND target = win32::ctl::NotifyTarget(hwnd);
    if (!target)
        return;
    NMSELCHANGE nm{};
    nm.nmhdr.hwndFrom = hwnd;
    nm.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
    nm.nmhdr.code = code;
    if (date)
        nm.stSelStart = nm.stSelEnd = *date;
    SendMessageA(target, WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void Shift(CalState* st, int months) {
    int m = st->month - 1 + months;
    // m counts months from January of the shown year. One back from January gives -1: the year
    // falls by (11 + 1) / 12 = 1 and the month becomes 12. One on from December gives 12: a year
    // more and month 1. The selection stays where it is.
    st->year += m >= 0 ? m / 12 : -((11 - m) / 12);
    st->month = ((m % 12) + 12) % 12 + 1;
}

void Paint(HWND hwnd, const CalState* st) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    // WM_ERASEBKGND leaves the background alone, so the whole client area is filled here.
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = win32::ctl::SelectControlFont(hwnd, hdc);
    SetBkMode(hdc, TRANSPARENT);
    RECT title{0, 0, rc.right, kTitle};
    FillRect(hdc, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
    SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
    char text[64];
    std::snprintf(text, sizeof text, "%s %d", kMonths[st->month - 1], st->year);
    DrawTextA(hdc, text, -1, &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT prev{0, 0, kTitle, kTitle}, next{rc.right - kTitle, 0, rc.right, kTitle};
    DrawTextA(hdc, "<", 1, &prev, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    DrawTextA(hdc, ">", 1, &next, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    for (int c = 0; c < 7; ++c) {
        RECT cell{c * kCellW, kTitle, (c + 1) * kCellW, kTitle + kNames};
        DrawTextA(hdc, kDays[c], -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 7; ++c) {
            int which = 0;
            const SYSTEMTIME d = CellDate(st, r, c, &which);
            RECT cell{c * kCellW, kTitle + kNames + r * kCellH, (c + 1) * kCellW, kTitle + kNames + (r + 1) * kCellH};
            // The selected date can also turn up as a grey day of a neighbouring month; `which`
            // keeps that cell from being highlighted.
            const bool selected = which == 0 && d.wDay == st->sel.wDay && d.wMonth == st->sel.wMonth &&
                                  d.wYear == st->sel.wYear;
            if (selected)
                FillRect(hdc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : which ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
            std::snprintf(text, sizeof text, "%d", d.wDay);
            DrawTextA(hdc, text, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

void SetSelection(CalState* st, const SYSTEMTIME& t) {
    // An impossible date leaves the state unchanged. The month is checked before DaysIn uses it as
    // an index. Date() then rebuilds the value, so a caller's time of day is dropped and the
    // weekday computed anew.
    if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wYear < 1601 || t.wDay > DaysIn(t.wYear, t.wMonth))
        return;
    st->sel = Date(t.wYear, t.wMonth, t.wDay);
    st->year = t.wYear;
    st->month = t.wMonth;
}

LRESULT CALLBACK MonthCalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* st = win32::ctl::StateOf<CalState>(hwnd);
    if (!st && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        auto* s = new CalState;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        SetSelection(s, now);
        win32::ctl::SetState(hwnd, s);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
        delete st;
        win32::ctl::SetState<CalState>(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
        Paint(hwnd, st);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        // In a dialog this brings Escape here instead of letting it close the dialog.
        return DLGC_WANTALLKEYS;
    case WM_LBUTTONDOWN: {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        SYSTEMTIME d{};
        const UINT hit = HitTest(hwnd, st, p, &d);
        if (hit == MCHT_TITLEBTNPREV || hit == MCHT_TITLEBTNNEXT) {
            Shift(st, hit == MCHT_TITLEBTNPREV ? -1 : 1);
            InvalidateRect(hwnd, nullptr, FALSE);
        } else if ((hit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE) {
            // The codes for days of neighbouring months contain the bits of MCHT_CALENDARDATE, so
            // those days get here too, and SetSelection turns the view to their month.
            SetSelection(st, d);
            InvalidateRect(hwnd, nullptr, FALSE);
            // Comes last, and st is not used after it: the receiver may destroy the window while
            // it handles the message.
            Tell(hwnd, MCN_SELECT, &st->sel);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            Tell(hwnd, NM_KILLFOCUS, nullptr);
        return 0;
    case MCM_GETCURSEL:
        if (!lParam)
            return FALSE;
        *reinterpret_cast<SYSTEMTIME*>(lParam) = st->sel;
        return TRUE;
    case MCM_SETCURSEL:
        if (!lParam)
            return FALSE;
        SetSelection(st, *reinterpret_cast<const SYSTEMTIME*>(lParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case MCM_GETMINREQRECT:
        // 7 * 24 = 168 by 20 + 16 + 6 * 16 = 132 pixels.
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = RECT{0, 0, 7 * kCellW, kTitle + kNames + kRows * kCellH};
        return lParam != 0;
    case MCM_HITTEST: {
        auto* info = reinterpret_cast<MCHITTESTINFO*>(lParam);
        if (!info)
            return MCHT_NOWHERE;
        info->uHit = HitTest(hwnd, st, info->pt, &info->st);
        return info->uHit;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

} // namespace

namespace win32::ctl {

void RegisterMonthCalClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = MonthCalProc;
    // Room for one pointer in each window, the size of the state pointer.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = MONTHCAL_CLASSA;
    RegisterClassA(&wc);
}

} // namespace win32::ctl

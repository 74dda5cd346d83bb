/*
 * Shows status texts in a strip of zones and lets temporary ones expire. StatusBarTexts holds the
 * state and decides what each zone shows, calling back into the window through m_fit to shorten a
 * text to its zone. CVCRStatusBarCtrl passes each text on and then runs ShowZones, which copies
 * the result to the controls and brings the Windows timer into line. When that timer fires, the
 * state is updated first and the zones are shown again.
 */
#include "television/RecorderStatusBar.h"

#include "dialogs/FileUtilities.h"

#include <afxwin.h>

#include <algorithm>

namespace {

// The byte length of the last UTF-8 character of the first n bytes of s.
size_t LastCharLength(const std::string& s, size_t n) {
    size_t i = n;
    while (i > 0) {
        --i;
        // Bytes of the form 10xxxxxx continue a character, so the walk stops at its first byte:
        // "é" (C3 A9) gives 2. Cutting by whole characters keeps the text valid UTF-8.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            break;
    }
    return n - i;
}

int ZoneIndex(int zoneId) {
    // Any id outside the range falls back to index 0, the main zone.
    return zoneId >= IDC_STATUS_ZONE_MAIN && zoneId <= IDC_STATUS_ZONE_RIGHT ? zoneId - IDC_STATUS_ZONE_MAIN
                                                                             : 0;
}

} // namespace

std::string FitStatusText(const std::string& text, int width, const StatusTextWidth& measure) {
    if (measure(text) <= width)
        return text;
    std::string t = text;
    // A text that is too wide loses at least three characters if it has them: "Recording" becomes
    // "Recordi..", and the loop makes it "Record.." before the first measurement. The result can
    // shrink to "..", which is returned even if it is wider than the zone.
    for (int i = 0; i < 2 && !t.empty(); ++i)
        t.resize(t.size() - LastCharLength(t, t.size()));
    t += "..";
    // The character before ".." goes, again after each measurement still too wide.
    do {
        const size_t body = t.size() - 2;
        if (body == 0)
            break;
        t.erase(body - LastCharLength(t, body), LastCharLength(t, body));
    } while (measure(t) > width && t != "..");
    return t;
}

void StatusBarTexts::SetText(std::string text, int zone, int flags) {
    // An empty text is stored as one space, and the main zone's test for being empty below relies
    // on that.
    auto shown = [this](const std::string& t, int zoneId, bool asPath) {
        return t.empty() ? std::string(" ") : m_fit(t, zoneId, asPath);
    };
    switch (zone) {
    case kStatusLeft:
        // The side zones return early and leave the main text, its lasting and temporary copies
        // and the timer alone.
        m_shown[ZoneIndex(IDC_STATUS_ZONE_LEFT)] = shown(text, IDC_STATUS_ZONE_LEFT, false);
        return;
    case kStatusRight:
        m_shown[ZoneIndex(IDC_STATUS_ZONE_RIGHT)] = shown(text, IDC_STATUS_ZONE_RIGHT, false);
        return;
    case kStatusClear:
        for (std::string& s : m_shown)
            s = " ";
        m_timerRunning = false;
        m_main.clear();
        m_lasting.clear();
        m_temporary.clear();
        return;
    default:
        break;
    }
    // An empty lasting text while none is and the zone shows something: nothing at all.
    if ((flags & kStatusLasting) && text.empty() && m_lasting.empty() && m_shown[0] != " ")
        return;
    // Shown only while the zone is free: nothing changes while a lasting or temporary text is.
    if ((flags & kStatusIfFree) && (!m_lasting.empty() || !m_temporary.empty()))
        return;
    if (flags & kStatusTemporary)
        m_timerRunning = false;
    // Any main text without the lasting flag forgets the lasting one, so it does not come back
    // when a temporary text runs out.
    if (flags & kStatusLasting)
        m_lasting = text;
    else
        m_lasting.clear();
    m_main = text;
    m_shown[0] = shown(text, IDC_STATUS_ZONE_MAIN, (flags & kStatusPath) != 0);
    if (flags & kStatusTemporary) {
        m_temporary = text;
        m_timerRunning = true;
        // The count tells the window that a new period has begun even if the timer was already
        // running.
        ++m_timerStarts;
    }
}

void StatusBarTexts::TemporaryTimeOut() {
    m_timerRunning = false;
    // Only the temporary text itself is cleared. If "A" was temporary and a plain "B" replaced it,
    // the timer still runs out, but "B" stays.
    if (m_main == m_temporary)
        SetText("", kStatusMain, 0);
    m_temporary.clear();
}

const std::string& StatusBarTexts::Shown(int zoneId) const {
    return m_shown[ZoneIndex(zoneId)];
}

// ---- The window ----

CVCRStatusBarCtrl::CVCRStatusBarCtrl()
    : m_texts(
          [this](const std::string& text, int zoneId, bool asPath) { return Fit(text, zoneId, asPath); }) {}

void CVCRStatusBarCtrl::RegisterTemplate() {
    // The template is registered once; later calls find it and return.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_VCR_STATUS_BAR)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    t.cx = 372;
    t.cy = 12;
    t.AddItem("Static", " ", WS_VISIBLE | SS_LEFTNOWORDWRAP, IDC_STATUS_ZONE_LEFT, 0, 1, 58, 10);
    t.AddItem("Static", " ", WS_VISIBLE | SS_LEFTNOWORDWRAP, IDC_STATUS_ZONE_MAIN, 62, 1, 240, 10);
    t.AddItem("Static", " ", WS_VISIBLE | SS_RIGHT, IDC_STATUS_ZONE_RIGHT, 306, 1, 62, 10);
    win32::RegisterDialogTemplate(IDD_VCR_STATUS_BAR, t);
}

bool CVCRStatusBarCtrl::Create(CWnd* parent) {
    // Must come before CreateModeless, which needs the template under this id.
    RegisterTemplate();
    if (!CreateModeless(IDD_VCR_STATUS_BAR, parent) || !GetSafeHwnd())
        return false;
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

BOOL CVCRStatusBarCtrl::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The skin gives the strip its look; without its description the template's plain zones stay.
    if (LoadDialogDescription("vcr/CVCRStatusBar.ini", TRUE, nullptr, TRUE))
        SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    // Brings in texts that were set before the window existed.
    ShowZones();
    return TRUE;
}

std::string CVCRStatusBarCtrl::Fit(const std::string& text, int zoneId, bool asPath) {
    HWND zone = m_hWnd ? ::GetDlgItem(m_hWnd, zoneId) : nullptr;
    // Without a window or zone there is nothing to measure against, so the text stays whole.
    if (!zone)
        return text;
    RECT r{};
    ::GetClientRect(zone, &r);
    if (asPath) {
        CString path(text.c_str());
        ShortenPathForWindow(zone, path, 3);
        return std::string(static_cast<const char*>(path));
    }
    HDC dc = ::GetDC(m_hWnd);
    // The zone's own font must be selected, since the DC's default font would give other widths.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(zone, WM_GETFONT, 0, 0)));
    const std::string fitted = FitStatusText(text, r.right - r.left, [dc](const std::string& t) {
        SIZE s{};
        ::GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &s);
        return static_cast<int>(s.cx);
    });
    // The DC gets its former font back before it is released.
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return fitted;
}

void CVCRStatusBarCtrl::ShowZones() {
    // Returning before the start count is taken over leaves a temporary text's timer pending until
    // the window exists.
    if (!m_hWnd)
        return;
    for (int id : {IDC_STATUS_ZONE_MAIN, IDC_STATUS_ZONE_EXTRA, IDC_STATUS_ZONE_LEFT, IDC_STATUS_ZONE_RIGHT})
        if (HWND zone = ::GetDlgItem(m_hWnd, id))
            ::SetWindowTextA(zone, m_texts.Shown(id).c_str());
    // SetTimer with the same id restarts the period, so it is called only for a new start;
    // otherwise a side text set meanwhile would prolong the temporary one.
    if (!m_texts.TimerRunning())
        ::KillTimer(m_hWnd, kStatusTemporaryTimer);
    else if (m_texts.TimerStarts() != m_timerStarts)
        ::SetTimer(m_hWnd, kStatusTemporaryTimer, kStatusTemporaryMs, nullptr);
    m_timerStarts = m_texts.TimerStarts();
}

void CVCRStatusBarCtrl::SetText(std::string text, int zone, int flags) {
    m_texts.SetText(std::move(text), zone, flags);
    ShowZones();
}

// The side zones keep their widths at the ends; the main zone takes the width between them.
void CVCRStatusBarCtrl::PlaceZones(int width, int height) {
    HWND left = ::GetDlgItem(m_hWnd, IDC_STATUS_ZONE_LEFT), main = ::GetDlgItem(m_hWnd, IDC_STATUS_ZONE_MAIN),
         right = ::GetDlgItem(m_hWnd, IDC_STATUS_ZONE_RIGHT);
    if (!left || !main || !right)
        return;
    RECT l{}, r{};
    ::GetWindowRect(left, &l);
    ::GetWindowRect(right, &r);
    // With a width of 400 and side zones of 80 and 90, the main zone starts at 84 and is 222 wide,
    // and the right zone starts at 310. In a strip too narrow for all three, the main zone shrinks
    // to 0.
    const int lw = l.right - l.left, rw = r.right - r.left, gap = 4;
    ::MoveWindow(left, 0, 0, lw, height, TRUE);
    ::MoveWindow(main, lw + gap, 0, std::max(0, width - lw - rw - 2 * gap), height, TRUE);
    ::MoveWindow(right, std::max(0, width - rw), 0, rw, height, TRUE);
}

LRESULT CVCRStatusBarCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        // The base class handles the new size first, so the zones' placement here is the last
        // word.
        const LRESULT r = CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
        PlaceZones(LOWORD(lParam), HIWORD(lParam));
        return r;
    }
    // A Windows timer repeats until it is killed, and this one is meant to fire once per temporary
    // text.
    if (message == WM_TIMER && wParam == kStatusTemporaryTimer) {
        ::KillTimer(m_hWnd, kStatusTemporaryTimer);
        m_texts.TemporaryTimeOut();
        ShowZones();
        return 0;
    }
    return CWOXRuvi_BeautyDialog::WindowProc(message, wParam, lParam);
}

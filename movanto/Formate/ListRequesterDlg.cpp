/*
 * Fills a list box with text lines collected beforehand and can close itself through a one-second
 * timer. The constructor registers the dialog template, AddLine and SetTimeout only store values,
 * and OnInitDialog reads them once the window exists, so lines added later do not reach the list.
 * OnTimer then counts up to the time-out and ends the dialog with the OK result.
 */
#include "Formate/ListRequesterDlg.h"

#include "core/Logger.h"

#include <afxwin.h>

#include <cstdio>
#include <mutex>

namespace {

void RegisterTemplate() {
    static std::once_flag once;
    // Runs once per process, however many dialogs are constructed.
    std::call_once(once, [] {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.caption = "Résultats de la procédure d'empilement";
        t.cx = 320;
        t.cy = 160;
        t.AddItem("ListBox", "", WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT,
                  IDC_LIST_REQUESTER_LIST, 6, 6, 308, 124);
        t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 134, 138, 52, 14);
        win32::RegisterDialogTemplate(IDD_LIST_REQUESTER, t);
    });
}

} // namespace

BEGIN_MESSAGE_MAP(CListRequesterWithTimeoutDlg, CWOXRuvi_BeautyDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CListRequesterWithTimeoutDlg::CListRequesterWithTimeoutDlg(CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_LIST_REQUESTER, parent) {
    RegisterTemplate();
}

void CListRequesterWithTimeoutDlg::AddLine(const char* text) {
    m_lines.emplace_back(text ? text : "");
}

int32_t CListRequesterWithTimeoutDlg::SetTimeout(int32_t seconds) {
    const int32_t previous = m_timeoutSeconds;
    m_timeoutSeconds = seconds;
    return previous;
}

BOOL CListRequesterWithTimeoutDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // Without the description the list stays empty and no timer is started.
    if (!LoadDialogDescription("CListRequesterWithTimeoutDlg.ini", TRUE, nullptr, TRUE))
        return TRUE;
    HWND list = ::GetDlgItem(m_hWnd, IDC_LIST_REQUESTER_LIST);
    if (list) {
        HDC dc = ::GetDC(list);
        LRESULT extent = ::SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0);
        for (const std::string& line : m_lines) {
            if (::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())) < 0)
                break;
            // A list box does not widen its scroll range by itself, so the widest line so far sets
            // it: from 0, widths of 200, 350 and 300 set 200, then 350, and leave it there.
            SIZE size{};
            if (dc && ::GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size) &&
                size.cx > extent) {
                extent = size.cx;
                ::SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
            }
        }
        if (dc)
            ::ReleaseDC(list, dc);
    }
    if (m_timeoutSeconds != 0)
        SetTimer(LIST_REQUESTER_TIMER, 1000, nullptr);
    return TRUE;
}

void CListRequesterWithTimeoutDlg::OnTimer(UINT_PTR id) {
    if (id == LIST_REQUESTER_TIMER) {
        char text[16];
        // With a time-out of 3, successive ticks show 3, 2, 1 and 0, and the tick showing 0 closes
        // the dialog.
        std::snprintf(text, sizeof text, "%d", static_cast<int>(m_timeoutSeconds - m_elapsedSeconds));
        ::SetDlgItemTextA(m_hWnd, IDOK, text);
        if (m_elapsedSeconds == m_timeoutSeconds)
            EndDialog(IDOK);
        ++m_elapsedSeconds;
    }
    CWOXRuvi_BeautyDialog::OnTimer(id);
}

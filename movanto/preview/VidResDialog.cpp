/*
 * Asks for the video monitor's width and height in a modal dialog and applies them once OK has
 * passed the range checks. The constructor registers the dialog template, which is built in code,
 * and reads the present size and the limits; DoDataExchange then moves the numbers between the two
 * edit fields and the members. RunVideoResolutionDialog ties the steps together and hands the
 * accepted numbers to SetVideoMonitorSize.
 */
#include "preview/VidResDialog.h"

#include "model/ProjektConstruction.h"
#include "preview/MonitorSize.h"
#include "preview/MonitorSizing.h"

#include <afxres.h>
#include <win32/dialog.h>

#include <algorithm>
#include <mutex>

void CVidRes::RegisterTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.cx = 170;
        t.cy = 70;
        t.caption = "Résolution du moniteur vidéo";
        t.AddItem("Static", "Largeur :", SS_LEFT, IDC_STATIC, 7, 9, 50, 8);
        t.AddItem("Edit", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP,
                  IDC_VIDRES_WIDTH, 60, 7, 50, 12);
        t.AddItem("Static", "Hauteur :", SS_LEFT, IDC_STATIC, 7, 27, 50, 8);
        t.AddItem("Edit", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, IDC_VIDRES_HEIGHT, 60, 25,
                  50, 12);
        t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 56, 49, 50, 14);
        t.AddItem("Button", "Annuler", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 113, 49, 50, 14);
        // Controls in a dialog template stay hidden without WS_VISIBLE, so it is added here for
        // all items at once.
        for (win32::DialogItemTemplate& item : t.items)
            item.style |= WS_VISIBLE;
        win32::RegisterDialogTemplate(IDD_VIDEO_RESOLUTION, t);
    });
}

CVidRes::CVidRes(CWnd* parent, const char* caption)
    : CDialog(IDD_VIDEO_RESOLUTION, parent), m_caption(caption ? caption : "") {
    RegisterTemplate();
    SIZE current{0, 0};
    GetVideoMonitorSize(&current);
    m_width = int(current.cx);
    m_height = int(current.cy);
    SIZE maximum{0, 0};
    GetMaxVideoMonitorSize(&maximum);
    // A screen smaller than the minimum still leaves the minimum as the only size.
    m_maxWidth = std::max<int>(MONITOR_MIN_WIDTH, int(maximum.cx));
    m_maxHeight = std::max<int>(MONITOR_MIN_HEIGHT, int(maximum.cy));
}

// Runs both when the fields are filled and when they are read back. Each range check must directly
// follow the exchange of its own field, because MFC returns the focus to the last exchanged
// control when a check fails.
void CVidRes::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_VIDRES_WIDTH, m_width);
    DDV_MinMaxInt(pDX, m_width, MONITOR_MIN_WIDTH, m_maxWidth);
    DDX_Text(pDX, IDC_VIDRES_HEIGHT, m_height);
    DDV_MinMaxInt(pDX, m_height, MONITOR_MIN_HEIGHT, m_maxHeight);
}

BOOL CVidRes::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_caption.empty())
        SetWindowText(m_caption.c_str());
    if (CWnd* width = GetDlgItem(IDC_VIDRES_WIDTH))
        width->SetFocus();
    return FALSE; // the focus is set
}

bool RunVideoResolutionDialog(CWnd* parent, const char* caption) {
    if (!MonitorExists())
        return false;
    CVidRes dialog(parent, caption);
    if (dialog.DoModal() != IDOK)
        return false;
    // The members outlive the dialog's window, so they can still be read here. A size that is not
    // applied gives false, just like Cancel.
    return SetVideoMonitorSize(GetCurrentArrangement(), dialog.m_width, dialog.m_height);
}

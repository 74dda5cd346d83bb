/*
 * Fills a child page with the texts of one arrangement and the list of projects it refers to.
 * OnInitDialog does this once, from the arrangement pointer set beforehand: each value is first
 * put into a member string and then sent to its control. The width the list can scroll to is
 * measured separately, when a show message arrives, because it depends on the finished rows and
 * the list's font.
 */
#include "dialogs/VirtualProjectInformation.h"

#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLookup.h"

#include "core/TextHelpers.h"

#include "win32/dialog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

CString FormatProjectTimeText(int64_t seconds) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&t, &local))
        return CString();
    char text[64];
    // The C library counts months from 0 and years from 1900, hence the two corrections: month 2
    // and year 121 on day 5 give "05/03/2021".
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return CString(text);
}

IMPLEMENT_DYNAMIC(CVirtualProjectInformation, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CVirtualProjectInformation, CWOXRuvi_BeautyDialog)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CVirtualProjectInformation::CVirtualProjectInformation(CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_VIRTUAL_PROJECT_INFORMATION, parent) {
    // No template: an empty child window that the skin description fills.
    DLGTEMPLATE page;
    page.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    page.cx = 300;
    page.cy = 200;
    SetMemoryTemplate(page);
}

CVirtualProjectInformation::~CVirtualProjectInformation() = default;

BOOL CVirtualProjectInformation::CreatePage(CWnd* parent) {
    return CreateModeless(IDD_VIRTUAL_PROJECT_INFORMATION, parent);
}

BOOL CVirtualProjectInformation::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The list is registered under its name in the description before the load below, which makes
    // the page's controls. When that load fails, the page is left without texts or rows.
    RegisterControl("IDC_PROJECT_LIST", IDC_INFO_PROJECT_LIST, &m_list);
    if (!LoadDialogDescription("CVirtualProjectInformation.ini", TRUE, nullptr, TRUE))
        return TRUE;
    ProjektInfo* a = m_pArrangement;
    m_strFileName = a ? a->pi_FileName : "";
    m_strFolder = a ? a->pi_DirName : "";
    // Entry 0 of the times is shown as the creation, entry 1 as the last save. Without an
    // arrangement both texts are empty and the object count reads "0".
    m_strCreated = a ? FormatProjectTimeText(a->pi_CreationTime[0]) : CString();
    m_strSaved = a ? FormatProjectTimeText(a->pi_CreationTime[1]) : CString();
    m_strObjects.Format("%ld", static_cast<long>(a ? CountArrangementObjects(a) : 0));
    const struct {
        int id;
        const CString* text;
    } fields[] = {{IDC_INFO_FILE_NAME, &m_strFileName}, {IDC_INFO_FOLDER, &m_strFolder},
                  {IDC_INFO_CREATED, &m_strCreated},    {IDC_INFO_SAVED, &m_strSaved},
                  {IDC_INFO_OBJECTS, &m_strObjects}};
    // A control that the description did not make is skipped, so a skin may leave out any of these
    // fields.
    for (const auto& f : fields)
        if (CWnd* item = GetDlgItem(f.id))
            item->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(f.text->GetString()));
    // Rows appear in the order of the sample base's project list, limited to projects the
    // arrangement refers to. Without a sample base the list stays empty. Folder "D:\Clips" and
    // file "a.avi" give the row "D:\Clips\a.avi".
    if (a && m_list.GetSafeHwnd()) {
        ProjektInfo* first = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList) : nullptr;
        for (ProjektInfo* p = first; p; p = modelwalk::NextProjekt(p)) {
            if (!IsProjectReferencedByVIP(a, p))
                continue;
            CString line;
            line.Format("%s\\%s", p->pi_DirName, p->pi_FileName);
            m_list.AddString(line);
        }
    }
    return TRUE;
}

void CVirtualProjectInformation::OnShowWindow(BOOL show, UINT status) {
    CWOXRuvi_BeautyDialog::OnShowWindow(show, status);
    if (!GetSafeHwnd() || !m_list.GetSafeHwnd())
        return;
    CClientDC dc(&m_list);
    // A new device context starts with the system font, so the list's own font is selected first;
    // otherwise the widths would not match the rows as drawn.
    CFont* font = m_list.GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    int widest = 0;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        CString text;
        m_list.GetText(i, text);
        widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
    }
    if (old)
        dc.SelectObject(old);
    // A list box does not work out its horizontal range from its strings and has to be told. Rows
    // of 120, 340 and 90 pixels give 340, an empty list 0.
    m_list.SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

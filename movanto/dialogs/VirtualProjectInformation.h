// The read-only information page of the project properties: an arrangement's file name, folder,
// creation and last-save times, object count and the media projects it uses. The page has no
// dialog template of its own: its skin description "CVirtualProjectInformation.ini" makes its
// controls.
#pragma once

#include "WOXListBox.h"
#include "WOXRuviBeautyDialog.h"

#include <cstdint>

struct ProjektInfo;

#define IDD_VIRTUAL_PROJECT_INFORMATION 1452
#define IDC_INFO_FILE_NAME 333
#define IDC_INFO_FOLDER 334
#define IDC_INFO_CREATED 337
#define IDC_INFO_SAVED 338
#define IDC_INFO_OBJECTS 339
#define IDC_INFO_PROJECT_LIST 341

// A time (seconds since 1970) in local time in the French numeric form of the interface,
// "dd/mm/yyyy hh:mm:ss" (24-hour); empty for a time the C library cannot convert.
CString FormatProjectTimeText(int64_t seconds);

class CVirtualProjectInformation : public CWOXRuvi_BeautyDialog {
    DECLARE_DYNAMIC(CVirtualProjectInformation)
public:
    explicit CVirtualProjectInformation(CWnd* parent = nullptr);
    ~CVirtualProjectInformation() override;

    // Set by the owner before the page is created; null shows empty texts.
    void SetArrangement(ProjektInfo* arrangement) { m_pArrangement = arrangement; }
    // Creates the page hidden as a child of the parent.
    BOOL CreatePage(CWnd* parent);
    CWOX_ListBox& GetProjectList() { return m_list; }
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()

private:
    ProjektInfo* m_pArrangement = nullptr;
    CString m_strFileName, m_strFolder, m_strCreated, m_strSaved, m_strObjects;
    CWOX_ListBox m_list;
};

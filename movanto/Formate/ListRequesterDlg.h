// A small skinned dialog with a list of text lines and OK, which may close itself after a number
// of seconds, counting them down on its OK button: the result list of the batch export.
#pragma once

#include "WOXRuviBeautyDialog.h"

#include <afxdialog.h>

#include <cstdint>
#include <string>
#include <vector>

#define IDD_LIST_REQUESTER 8384
#define IDC_LIST_REQUESTER_LIST 8385
#define LIST_REQUESTER_TIMER 1

class CListRequesterWithTimeoutDlg : public CWOXRuvi_BeautyDialog {
public:
    explicit CListRequesterWithTimeoutDlg(CWnd* parent = nullptr);
    // Before the dialog is shown.
    void AddLine(const char* text);
    // 0: no time-out. The previous value.
    int32_t SetTimeout(int32_t seconds);
    const std::vector<std::string>& Lines() const { return m_lines; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    std::string m_title = "Info";
    std::vector<std::string> m_lines;
    int32_t m_timeoutSeconds = 0;
    int32_t m_elapsedSeconds = 0;
};

// Three small requesters that ask for one value: a number within a range, a name, and the
// confirmation of an automatic action by a count-down the user can cancel.
#pragma once

#include "dialogs/RemoteControlDialog.h"
#include "dialogs/RequesterWindow.h"

#include "WOXRuviBeautyDialog.h"

#include <afxwin.h>

constexpr UINT kCountDownTimer = 2078;
constexpr UINT kCountDownTick = 500; // ms
constexpr int kNumberTextLimit = 255;

// The plain number dialog (template 280): title, text, comment and the value exchanged as a float.
class CNumber : public CDialog {
public:
    explicit CNumber(CWnd* parent = nullptr);
    ~CNumber() override;

    CString m_title;
    CString m_text;
    CString m_comment;
    float m_value = 0.0f;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()
};

// TRUE when the user confirmed a number within [min, max] (any number when max < min), which is
// then in *value; FALSE when cancelled. The ids are string ids (texts cut to 255 characters).
BOOL RunNumberRequester(float* value, UINT titleId, UINT textId, UINT commentId, float min, float max);
// "Entrez un chiffre entre %s et %s !" with the bounds ("%.0f" for whole numbers, else "%.2f").
void ShowNumberRangeError(float min, float max);
// The bound as the range message writes it.
CString FormatNumberBound(float bound);

// The skinned name dialog (template 203, skin "CCursorName.ini").
class CRenameDlg : public CWOXRuvi_BeautyDialog {
public:
    CRenameDlg(CWnd* owner, int titleId, const char* name);
    ~CRenameDlg() override;

    int m_titleId;
    CString m_name;

protected:
    // The skin's buttons over the template's OK and Cancel.
    CReqButton m_ok, m_cancel;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()
};

// The edited name after OK, otherwise the text given (null: empty); confirmed tells which.
CString RunRenameDialog(CWnd* owner, int titleId, const char* text, bool* confirmed = nullptr);

// The count-down (template 7492): IDOK when the time ran out, IDCANCEL when cancelled.
class CCountDownTimerDlg : public CRemoteControlDialog<CWOXRuvi_BeautyDialog> {
public:
    CCountDownTimerDlg(int seconds, CWnd* owner);
    ~CCountDownTimerDlg() override;

    DWORD GetStartTime() const { return m_startTime; }
    int GetSeconds() const { return m_seconds; }
    // One tick at the given clock time (ms): IDOK when the time ran out, else the text shows the
    // seconds left; FALSE while not started.
    BOOL Tick(DWORD now);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    // The skin's Cancel button and texts over the template's.
    CReqButton m_cancel;
    CWOX_Static m_text, m_remaining;
    DWORD m_startTime = 0;
    int m_seconds;
};

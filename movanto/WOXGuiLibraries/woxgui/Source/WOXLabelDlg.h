// The in-place label editor: a borderless child window with one edit, laid over the item whose
// label the user renames. Return or a click elsewhere commits, Escape cancels; once its window
// is gone it tells its listeners (which read the text and the cancel bit) and deletes itself.
#pragma once

#include "WOXListener.h"

#include <afxwin.h>

#include <string>

class CWOX_LabelDlgListener : public CWOX_Listener {
public:
    ~CWOX_LabelDlgListener() override = default;
    // The editor has closed; the sender's owner is the CWOX_LabelDlg, its id 0. The dialog is
    // deleted right after the notification: keep no pointer to it.
    virtual void OnLabelDlgClosed(const CWOX_Sender& sender) { (void)sender; }
};

// The close notification is event 1 of the accumulator (mask bit 0x2).
class CWOX_LabelDlgListenerAccu : public CWOX_ListenerAccu {
public:
    static constexpr unsigned kEventClosed = 1;
    ~CWOX_LabelDlgListenerAccu() override = default;

protected:
    void NotifyClosed(const CWOX_Sender& sender);
};

class CWOX_LabelDlg : public CDialog, public CWOX_LabelDlgListenerAccu {
public:
    // State bits.
    static constexpr UINT32 kStateDestroyed = 0x1;
    static constexpr UINT32 kStateCancelled = 0x2;
    static constexpr UINT kEditId = 101;
    static constexpr UINT kWindowId = 0xFFFF;

    CWOX_LabelDlg() = default;
    ~CWOX_LabelDlg() override;

    // Makes the editor's window over `rect` (parent client coordinates). Register the listener
    // first. After a successful Create the dialog owns itself; after a failed one the caller
    // still owns the object.
    bool Create(void* editedItem, const char* text, const RECT& rect, CWnd* parent,
                DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = WS_EX_CONTROLPARENT);

    // The text; while the edit exists, its current contents first.
    std::string GetText();
    void* GetEditedItem() const { return m_pEditedItem; }
    UINT32 GetState() const { return m_dwState; }
    void SetState(UINT32 set, UINT32 clear) { m_dwState = set | (m_dwState & ~clear); }
    // Ends the editing (ignored once the window is being destroyed).
    void Close(bool cancel);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override { Close(false); }
    void OnCancel() override { Close(true); }

protected:
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void* m_pEditedItem = nullptr;
    std::string m_text;
    UINT32 m_dwState = 0;
    CEdit m_edit;
    // Set once Create succeeded: only then does the end of the window delete the object.
    bool m_bOwnsItself = false;
};

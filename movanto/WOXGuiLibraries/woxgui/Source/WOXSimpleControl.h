// The common base of the owner-drawn skinned controls that are plain static child windows: the
// control base's properties served from a cached copy of the window's text, position and size,
// change notifications for them, and the message handling they share (no background erasing,
// every key wanted and passed on to the parent, the text kept by the control). It draws nothing.
#pragma once

#include "WOXControlBase.h"

#include <afxwin.h>

class CWOX_SimpleControl : public CStatic, public CWOX_ControlBase {
    DECLARE_DYNAMIC(CWOX_SimpleControl)

public:
    CWOX_SimpleControl();
    ~CWOX_SimpleControl() override;

    // The window shown with the command; 0 without a window.
    virtual int ShowControl(int showCommand);
    virtual void ReservedHook(uint32_t value);
    virtual CString GetTextValue() const;
    // Stores the text and fires code 13.
    virtual void SetTextValue(CString text);

    // ---- control base ----
    CPoint GetPosition() const override;
    void SetPosition(int x, int y) override;
    CWOXSize GetSize() const override;
    void SetSize(int cx, int cy) override;
    int GetVisibility() const override;
    void SetVisibility(int visibility) override;
    CString GetText() const override;
    void SetText(CString text) override;
    HWND GetControlHwnd() const override { return GetSafeHwnd(); }

    CWnd* GetParentObject() const { return m_pParent; }
    const RECT& GetExtent() const { return m_extent; }

    conceptual::Property<CWOX_SimpleControl, CString, conceptual::ReadWrite> textProperty{
        this, &CWOX_SimpleControl::GetTextValue, &CWOX_SimpleControl::SetTextValue};

protected:
    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnEnable(BOOL enable);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg LRESULT OnGetTextLength(WPARAM, LPARAM);
    afx_msg LRESULT OnGetText(WPARAM size, LPARAM buffer);
    afx_msg LRESULT OnSetText(WPARAM, LPARAM text);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()

private:
    // Reads parent, text and window rectangle from the window.
    void AttachFromWindow();
    // The window rectangle in the parent's client coordinates (screen for a top-level window).
    RECT WindowRectInParent() const;
    void ForwardKey(UINT message, UINT key, UINT repeat, UINT flags);

    CWnd* m_pParent = nullptr;
    RECT m_extent{0, 0, 0, 0};
    int32_t m_x = 0;
    int32_t m_y = 0;
    CString m_text;
    CWOX_SimpleControl* m_pOwner = this;
};

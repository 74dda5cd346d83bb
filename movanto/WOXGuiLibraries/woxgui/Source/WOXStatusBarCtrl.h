// The skinned status bar: the platform's status bar that the dialog designer can make by class
// name, with a flat owner-drawn look for its panes and background (look flag 2). With the look off
// it is the native bar.
#pragma once

#include "WOXControlBase.h"

#include <afxcmn.h>

#include <vector>

#define WOXSTATUSBAR_LOOK_OWNERDRAWN 0x2u

// The look colours by index.
enum WOXStatusBarLookColor {
    WOXSTATUSBAR_CLR_BACKGROUND = 0,
    WOXSTATUSBAR_CLR_TEXT = 1,
    WOXSTATUSBAR_CLR_FACE = 2,
    WOXSTATUSBAR_CLR_INNER_LIGHT = 3,
    WOXSTATUSBAR_CLR_INNER_DARK = 4,
    WOXSTATUSBAR_CLR_OUTER = 5,
    WOXSTATUSBAR_CLR_COUNT = 6
};

class CWOX_StatusBarCtrl : public CStatusBarCtrl, public CWOX_ControlBase {
    DECLARE_DYNAMIC(CWOX_StatusBarCtrl)

public:
    CWOX_StatusBarCtrl();
    ~CWOX_StatusBarCtrl() override;

    // CLR_INVALID for an index with bit 0x8000 or, as a signed 16-bit value, of 6 or more.
    COLORREF GetLookColor(int index) const;
    // False (nothing changed) for an index GetLookColor refuses.
    bool SetLookColor(int index, COLORREF colour);

    DWORD GetLookFlags() const { return m_lookFlags; }
    // Switching the owner-drawn look on or off gives every pane the matching native type.
    void SetLookFlags(DWORD flags);

    // The pane's text, kept by the bar and handed to the native pane; the list grows to the pane.
    // False for a negative pane or one past the native panes.
    bool SetPaneText(int pane, const char* text);
    CString GetPaneText(int pane) const;
    int GetPaneTextCount() const { return static_cast<int>(m_paneTexts.size()); }

    RECT GetTextMargins() const { return m_textMargins; }
    void SetTextMargins(const RECT& margins) { m_textMargins = margins; }

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    HWND GetControlHwnd() const override { return GetSafeHwnd(); }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyPaneType(int pane);
    void FillBackground(HDC dc);

    DWORD m_lookFlags = 0;
    std::vector<CString> m_paneTexts;
    COLORREF m_colours[WOXSTATUSBAR_CLR_COUNT];
    RECT m_textMargins{4, 0, 5, 2};
};

// Registers "CWOX_StatusBarCtrl" with the control factory (a class already registered stays).
void RegisterStatusBarControlFactory();

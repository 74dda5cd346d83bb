// The skinned tool tip of the program's windows: tools registered by id with a rectangle of the
// owner window, a text set per tool, and a tip that the owner shows for one tool at once (a
// held button) or that shows after the mouse rests. Drawn by the platform's tool tip window.
#pragma once

#include <afxcmn.h>

class CWOX_ToolTip : public CToolTipCtrl {
public:
    CWOX_ToolTip() = default;
    // A tip window for tools of the owner.
    BOOL Create(CWnd* owner);
    // Sets a tool's text and rectangle (owner client coordinates); the tool is added when new.
    void UpdateToolText(const char* text, UINT_PTR toolId, const RECT& rect);
    // Hides the tip and stops its show timer.
    void Suspend();
    // Shows the tool's tip now and redraws it.
    void ShowTool(UINT_PTR toolId);
    bool IsTipShown() const;
    // The text the tip shows (or last showed).
    CString GetShownText() const;
    CString GetToolText(UINT_PTR toolId) const;

private:
    HWND m_owner = nullptr;
};

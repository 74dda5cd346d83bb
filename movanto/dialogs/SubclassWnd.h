// Window subclassing: a hooked window's messages go to the object's window procedure, which
// passes what it does not handle on to the window's previous procedure (Default).
#pragma once

#include <afxwin.h>

class CSubclassWnd {
public:
    CSubclassWnd();
    virtual ~CSubclassWnd();
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // Routes the window's messages here; null unhooks. FALSE for a window hooked by another
    // object or one that is not a window.
    BOOL HookWindow(CWnd* window);
    BOOL HookWindow(HWND window);
    HWND GetHookedWindow() const { return m_hwnd; }

    // The caption rectangle in window coordinates: inset by the sizing frame (resizable windows)
    // or the dialog frame, SM_CYCAPTION high (SM_CYSMCAPTION with small).
    static void GetCaptionRect(RECT* rect, HWND window, BOOL small = FALSE);

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The current message to the previous procedure.
    LRESULT Default();
    // The current message's wParam, replaceable for a call of Default.
    WPARAM& CurrentWParam() { return m_wParam; }

private:
    static LRESULT CALLBACK HookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hwnd = nullptr;
    WNDPROC m_previous = nullptr;
    UINT m_message = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;
    // Set by the destructor: the innermost message this object is handling learns that it went.
    bool* m_destroyed = nullptr;
};

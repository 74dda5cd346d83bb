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

    // The window's own procedure hands its messages over (Dispatch) instead of a hook: a window
    // that owns the object spares every other message the hook's way through. Default passes the
    // current message to rest(context, ...), the window's procedure without the object. FALSE as
    // HookWindow; null for window unhooks.
    using RestProc = LRESULT (*)(void* context, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL AttachWindow(HWND window, RestProc rest, void* context);
    BOOL IsAttached() const { return m_rest != nullptr; }
    // One message of the attached window, from its own procedure.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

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
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL Take(HWND window);

    HWND m_hwnd = nullptr;
    WNDPROC m_previous = nullptr;
    RestProc m_rest = nullptr;
    void* m_restContext = nullptr;
    UINT m_message = 0;
    WPARAM m_wParam = 0;
    LPARAM m_lParam = 0;
    // Set by the destructor: the innermost message this object is handling learns that it went.
    bool* m_destroyed = nullptr;
};

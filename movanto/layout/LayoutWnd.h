// The part of every main-screen window that the screen layout governs: its id, registration with
// the manager, the hooks the layout calls while it places the window, and the window-procedure
// wrapper (CLayoutWndTmpl) that hands moving, sizing, showing and style changes to the layout.
#pragma once

#include "layout/LayoutTypes.h"

#include <afxwin.h>

#include <string>

class CScreenLayoutManager;
class CLayout;
struct _tLayoutWindowInfo;

// Marks the windows whose stacking order among each other the layout keeps.
class IChildLayoutWnd {
public:
    virtual ~IChildLayoutWnd() = default;
};

class CLayoutWnd {
public:
    CLayoutWnd();
    virtual ~CLayoutWnd();
    CLayoutWnd(const CLayoutWnd&) = delete;
    CLayoutWnd& operator=(const CLayoutWnd&) = delete;

    // The window object this part belongs to (the template answers itself).
    virtual CWnd* GetLayoutCWnd() const { return nullptr; }
    HWND GetLayoutHwnd() const;

    void RegisterLayoutWindow(const char* name, tLayoutWndID id, CScreenLayoutManager* manager, BOOL showable);
    void UnregisterLayoutWindow();
    void DestroyLayoutWindow();
    void StoreRectIfAllowed(const RECT& rect, DWORD flags);
    bool InsertAfterWindow(CWnd* wnd);
    bool InsertAfterId(tLayoutWndID id);
    void CenterOnPrimaryScreen(RECT* rect);

    virtual BOOL CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char* title);
    virtual BOOL ApplyLayoutStyle(uint32_t windows, uint32_t options);
    virtual BOOL MoveToRect(const RECT* rect);
    virtual DWORD GetEmbeddedStyle() const { return 0; }
    virtual DWORD GetFreeStyle() const { return 0; }
    virtual int IsInLayoutUpdate() const { return m_inLayoutUpdate; }
    virtual BOOL IsMaximized() const;
    virtual void AdjustLayoutSize(RECT* rect) { (void)rect; }
    virtual void AdjustLayoutRect(RECT* rect) { (void)rect; }
    virtual BOOL SetMaximized(BOOL maximize, BOOL force);
    virtual BOOL GetLayoutRect(RECT* rect, DWORD flags);
    virtual int OnSizing(UINT edge, RECT* rect);
    virtual int OnMoving(UINT ignored, RECT* rect);
    virtual int OnGetMinMaxInfo(UINT ignored, MINMAXINFO* info);
    virtual int OnWindowPosChanging(UINT ignored, WINDOWPOS* pos);
    virtual int OnWindowPosChangedBefore(WPARAM, LPARAM) { return 1; }
    virtual int OnSysCommand(UINT command, LPARAM position);
    virtual int OnSizeBefore(WPARAM, LPARAM) { return 1; }
    virtual int OnMoveBefore(WPARAM, LPARAM) { return 1; }
    virtual int OnCloseBefore(WPARAM, LPARAM) { return 1; }
    virtual int OnDestroyBefore(WPARAM, LPARAM);
    virtual int OnStyleChangingBefore(WPARAM, LPARAM) { return 1; }
    virtual int OnCreateBefore(WPARAM, LPARAM);
    virtual int OnNcLButtonDownBefore(WPARAM, LPARAM) { return 1; }
    virtual int OnNcMouseMoveBefore(WPARAM, LPARAM) { return 1; }
    virtual int OnNcLButtonUpBefore(WPARAM, LPARAM) { return 1; }
    virtual void OnMoved(WPARAM, LPARAM);
    virtual void OnSized(WPARAM, LPARAM);
    virtual void OnMovingAfter(WPARAM, LPARAM) {}
    virtual void OnDestroyed(WPARAM, LPARAM);
    virtual void OnDisplayChange(WPARAM, LPARAM);
    virtual void OnShowWindowAfter(WPARAM, LPARAM) {}
    virtual void OnWindowPosChangedAfter(WPARAM, LPARAM) {}
    virtual void OnEnterSizeMove(WPARAM, LPARAM);
    virtual void OnExitSizeMove(WPARAM, LPARAM);
    virtual void OnActivate(WPARAM, LPARAM);
    virtual void OnSetFocusAfter(WPARAM, LPARAM) {}
    virtual void OnCreateAfter(WPARAM, LPARAM);
    virtual void OnInitDialogAfter(WPARAM w, LPARAM l) { OnCreateAfter(w, l); }
    virtual BOOL CanSavePosition() const;
    virtual void OnLayoutApplied(DWORD applyFlags, BOOL maximized) { (void)applyFlags, (void)maximized; }
    virtual void OnBeforeLayoutApply(DWORD applyFlags, BOOL maximized) { (void)applyFlags, (void)maximized; }
    virtual void StoreRect(const RECT& rect, DWORD flags);
    virtual BOOL AcceptMaximized(BOOL firstShow) { (void)firstShow; return TRUE; }
    virtual HICON GetLayoutIcon();
    virtual int GetMaximizedShowCommand() { return SW_SHOWMAXIMIZED; }
    virtual void OnWindowInfoChanging(_tLayoutWindowInfo* info) { (void)info; }
    virtual BOOL OverrideLayoutRect(RECT* rect, DWORD flags) { (void)rect, (void)flags; return FALSE; }
    virtual void FillWindowInfo(CLayout* layout, _tLayoutWindowInfo* info) { (void)layout, (void)info; }
    virtual void OnShownMaximized() {}
    virtual void OnCalculatedRect(const RECT& rect) { (void)rect; }
    virtual BOOL AcceptLayoutRect(RECT* rect, DWORD flags) { (void)rect, (void)flags; return FALSE; }
    virtual void SetActiveFrame(BOOL active);

    // The window procedure around the window class's own (callOwn); used by CLayoutWndTmpl.
    template <typename Own> LRESULT LayoutWindowProc(UINT message, WPARAM wParam, LPARAM lParam, Own callOwn);

    std::string m_name;
    tLayoutWndID m_id = 0;
    int m_positionSaving = 0;
    CScreenLayoutManager* m_manager = nullptr;
    BYTE m_showable = 1;
    int m_inLayoutUpdate = 0;
    int m_createdByManager = 0;
    bool* m_alive = nullptr; // the innermost message's mark, cleared when the object goes
    DWORD m_appliedStyle = 0;

protected:
    // The Before hook of a message: 0 (or -1 for WM_CREATE, 1 for WM_SIZING and WM_MOVING) ends
    // the message with that result; kPass lets the window class run.
    static constexpr LRESULT kPass = 0x7FFFFFFF;
    LRESULT BeforeMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void AfterMessage(UINT message, WPARAM wParam, LPARAM lParam);
    CLayout* ActiveLayout() const;
    // The client rectangle in screen coordinates.
    RECT ClientScreenRect() const;
};

template <typename Own>
LRESULT CLayoutWnd::LayoutWindowProc(UINT message, WPARAM wParam, LPARAM lParam, Own callOwn) {
    const LRESULT before = BeforeMessage(message, wParam, lParam);
    if (before != kPass)
        return before;
    const bool deleteAfter = message == WM_NCDESTROY && m_createdByManager;
    // A message may end the window and its object (a frame deletes itself in its last message,
    // which a close or a destroy sends from inside): the destructor clears this mark, and every
    // message still on the stack then leaves the object alone.
    bool alive = true;
    bool* const outer = m_alive;
    m_alive = &alive;
    const LRESULT result = callOwn();
    if (!alive) {
        if (outer)
            *outer = false;
        return result;
    }
    m_alive = outer;
    if (message == WM_NCDESTROY) {
        if (deleteAfter)
            delete this;
        return result;
    }
    AfterMessage(message, wParam, lParam);
    return result;
}

// The window class TWnd with the layout part TBase (CLayoutWnd or one derived from it).
template <class TWnd, class TBase> class CLayoutWndTmpl : public TWnd, public TBase {
public:
    using TWnd::TWnd;
    CWnd* GetLayoutCWnd() const override { return const_cast<CLayoutWndTmpl*>(this); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        return this->LayoutWindowProc(message, wParam, lParam,
                                      [&] { return TWnd::WindowProc(message, wParam, lParam); });
    }
};

// ---- Bases that change the window style between embedded and free layouts ----

class CArrangerLayoutWindowBase : public CLayoutWnd {};

class CLayoutWndChangeStyle : public CLayoutWnd {
public:
    DWORD GetEmbeddedStyle() const override { return WS_CHILD; }
    BOOL ApplyLayoutStyle(uint32_t windows, uint32_t options) override;
};

class CLayoutWndHandleCloseAndChangeStyle : public CLayoutWndChangeStyle {
public:
    DWORD GetFreeStyle() const override { return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; }
};

class CGraphicsLayoutWindowBase : public CLayoutWndHandleCloseAndChangeStyle, public IChildLayoutWnd {};
class CExplorerLayoutWindowBase : public CLayoutWndHandleCloseAndChangeStyle, public IChildLayoutWnd {};

class CDiscMakerLayoutWindowBase : public CLayoutWndChangeStyle, public IChildLayoutWnd {
public:
    DWORD GetFreeStyle() const override { return WS_POPUP; }
};

// A movie's arranger frame, an MDI child of the main frame: the layout window "Arranger" (id 8)
// from its creation on, so that the screens show and hide the movies.
class CNelkMDIChildLayoutWnd : public CLayoutWndTmpl<CMDIChildWnd, CArrangerLayoutWindowBase>, public IChildLayoutWnd {
public:
    void OnCreateAfter(WPARAM wParam, LPARAM lParam) override;
    // A movie's frame shown outside a layout application takes its place in the active layout.
    void OnShowWindowAfter(WPARAM show, LPARAM lParam) override;
};

// The layout window of a window object, null when it has none.
CLayoutWnd* LayoutWndFromCWnd(CWnd* wnd);
CLayoutWnd* LayoutWndFromHwnd(HWND hwnd);

// ---- The creation table: windows a layout may show before anything opened them ----

namespace CLayoutWndManager {
struct _creationEntry {
    CLayoutWnd* (*create)(); // null for an empty entry
    tLayoutWndID id;
    BYTE flag;
    UINT titleId;
};
// The entry of id at index log2(id) - 1; false for an id that has no index.
bool RegisterCreationEntry(const _creationEntry& entry);
const _creationEntry* GetCreationTable(); // 32 entries
} // namespace CLayoutWndManager

#define IDC_ACTIVE_FRAME 8614
#define ID_MAIN_MAXIMIZE 33280
#define ID_MAIN_RESTORE 34956
#define ID_MAIN_CLOSE 33282
#define IDC_MAIN_CAPTION 9008

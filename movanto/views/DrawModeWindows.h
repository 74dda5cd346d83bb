// The draw-mode windows: one window per kind (arranger, single-line storyboard, multi-line
// storyboard) for the whole program, shared by every arrangement view through one map and adopted
// as children by whichever view is active. They are reached only through the interfaces below.
// GUI thread only.
#pragma once

#include "model/Forward.h"

#include <objbase.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

DEFINE_GUID(IID_IDrawModeWindow, 0x9B22EC9C, 0x85B2, 0x410C, 0xAC, 0x90, 0x0D, 0x3F, 0x7E, 0x85, 0x22, 0x75);
DEFINE_GUID(IID_IDrawModeWindowHandler, 0x4CC15950, 0x5367, 0x49AC, 0xB4, 0xEB, 0xDD, 0x24, 0xBF, 0x2D, 0xFE,
            0x23);
DEFINE_GUID(IID_IDrawModeWindowNotification, 0x135475F2, 0x4D31, 0x47EE, 0x9F, 0x3B, 0xE1, 0x02, 0x8E, 0xF5,
            0xEF, 0xBF);
DEFINE_GUID(IID_IDrawModeWindowMouseHandler, 0x785AEA92, 0x9A24, 0x470D, 0x94, 0xD0, 0x21, 0xBE, 0x2F, 0x40,
            0x19, 0x57);
DEFINE_GUID(IID_IDrawModeWindowStatic, 0x0A9C6D0F, 0x7EE1, 0x42AE, 0x80, 0x19, 0xA1, 0xB4, 0x50, 0x59, 0x45,
            0x94);
DEFINE_GUID(CLSID_CArrangerDrawModeWindow, 0xFA919EB7, 0x985A, 0x41AB, 0xB8, 0xFE, 0xCF, 0xA2, 0xA5, 0x37,
            0x9E, 0x4F);
DEFINE_GUID(CLSID_CStoryBoardDrawModeWindow, 0xF9C089B4, 0x5648, 0x49A7, 0xBD, 0x0E, 0x92, 0xF3, 0xCE, 0xE4,
            0x45, 0x4C);
DEFINE_GUID(CLSID_CMultiLineSBDrawModeWindow, 0xA22B7CA0, 0x2675, 0x432A, 0x83, 0x1A, 0x4D, 0x01, 0x11, 0xCA,
            0xF1, 0xA1);

// The control whose rectangle places the draw-mode windows in a view.
#define IDC_PLACEHOLDER 2224

struct IDrawModeWindow : public IUnknown {
    // E_FAIL without arrangement or parent, or when the window cannot be made.
    STDMETHOD(Create)(ProjektInfo* arrangement, HWND parent, LONG key) PURE;
    STDMETHOD(Destroy)() PURE;
    // S_OK when the window was visible before, else E_FAIL.
    STDMETHOD(Show)(int command) PURE;
    STDMETHOD(Move)(const RECT* rect) PURE;
    STDMETHOD_(BOOL, IsVisible)() PURE;
    STDMETHOD_(BOOL, ContainsWindow)(HWND window) PURE;
    STDMETHOD_(HWND, GetHwnd)() PURE;
    STDMETHOD(EnableToolTips)(BOOL enable) PURE;
    STDMETHOD_(LONG, GetKey)() PURE;
    STDMETHOD(SetViewWindow)(HWND view) PURE;
    STDMETHOD_(HWND, GetViewWindow)() PURE;
    STDMETHOD(Reserved1)() PURE;
    STDMETHOD(Reserved2)() PURE;
};

// Offered by windows that lay out and draw their track views themselves (the multi-line
// storyboard); the arranger and storyboard windows do not.
struct IDrawModeWindowHandler : public IUnknown {
    STDMETHOD(GetViewRects)(const RECT* area, RECT* rects, int count) PURE;
    STDMETHOD(ShowPosition)(TrackViewState* row, int64_t position, int alignment) PURE;
    STDMETHOD(DrawTrack)(SampleInfo* track, TrackViewState* row, LONG a, LONG b, int mode) PURE;
    STDMETHOD(DrawTrackIfChanged)(SampleInfo* track, TrackViewState* row, LONG a, LONG b, int mode) PURE;
    STDMETHOD(ObjectsChanged)() PURE;
    STDMETHOD(TrackAtPoint)(POINT point, HWND window, DWORD flags, int* index) PURE;
    STDMETHOD(InsertIndexAtPoint)(POINT point, int* index) PURE;
    STDMETHOD(Reserved)() PURE;
    STDMETHOD(ZoomIn)() PURE;
    STDMETHOD(ZoomOut)() PURE;
    STDMETHOD(Unsupported)() PURE;
};

struct IDrawModeWindowNotification : public IUnknown {
    STDMETHOD(OnDrawModeWindowChanged)(IDrawModeWindow* shown, IDrawModeWindow* previous) PURE;
    STDMETHOD(PositionChanged)(int64_t position) PURE;
    STDMETHOD(Notify)(LONG code) PURE;
};

struct IDrawModeWindowMouseHandler : public IUnknown {
    // The arranger and storyboard windows do not scroll themselves: E_FAIL.
    STDMETHOD(AutoScroll)(POINT screenPoint, BOOL flag) PURE;
    STDMETHOD(Operation2)() PURE; // E_NOTIMPL
    STDMETHOD(Operation3)() PURE; // E_NOTIMPL
    // The value the drag handlers hand over before asking for AutoScroll; kept.
    STDMETHOD(SetDragValue)(LONG value) PURE;
};

struct IDrawModeWindowStatic : public IUnknown {
    STDMETHOD(OnParentChanged)(HWND oldParent, HWND newParent) PURE;
    STDMETHOD(OnViewDestroyed)(HWND view) PURE;
};

namespace views {

// A new window object of the class with one reference; E_POINTER without out pointer. The
// multi-line storyboard comes from the class object registered for its class id (CoRegister-
// ClassObject); E_OUTOFMEMORY when none is or the class id is none of the three.
HRESULT CreateDrawModeWindow(REFCLSID clsid, IDrawModeWindow** out);

// The map key of a draw mode: modes 0 and 2 share the arranger's key 0.
LONG DrawModeWindowKey(int32_t drawMode);

// The view's share of the map. `view` is the view's window; `arrangement` the one it shows.
// Makes the missing windows (arranger, storyboard, multi-line storyboard, each whose key exists)
// and gives the view one reference on every window; then the view adopts them.
void AttachDrawModeWindows(HWND view, ProjektInfo* arrangement);
// With activate: every window whose parent is another window becomes a child of the view; then
// the arrangement's draw mode is shown without notification.
void ReparentDrawModeWindows(HWND view, ProjektInfo* arrangement, bool activate);
// Shows the window of the draw mode and hides the view's others; when it was hidden, the windows
// shown and hidden are told (with notify) and the view's layout runs again. Nothing without a window.
void ActivateDrawModeWindow(HWND view, ProjektInfo* arrangement, int32_t drawMode, bool notify);
// E_POINTER without out pointer; E_FAIL when the mode has no window or it belongs to another view.
HRESULT FindDrawModeWindow(HWND view, int32_t drawMode, IDrawModeWindow** out);
HWND GetDrawModeWindowWnd(HWND view, int32_t drawMode);
// Where a window's draw-mode windows (or a draw-mode window's track area) go: the rectangle of its
// placeholder control in its client coordinates, else its client area.
RECT GetDrawModePlacementRect(HWND window);
// Every own window goes to the placeholder control's rectangle, else the view's client area.
void PlaceDrawModeWindows(HWND view);
bool IsOwnDrawModeWindow(HWND view, HWND window);
// The view's references go: windows other views still hold are hidden and detached, the others
// are destroyed and leave the map.
void ReleaseDrawModeWindows(HWND view);
// Windows in the map (for the checks of the shared state).
size_t DrawModeWindowCount();

// What every draw-mode window does with its own window, whatever dialog it is made of.
// The dialog made modeless becomes a clipped child of the view's window.
void AdoptDrawModeChild(HWND window, HWND parent);
// S_OK when the window was visible before the command, else E_FAIL (also without a window).
HRESULT ShowDrawModeChild(HWND window, int command);
HRESULT MoveDrawModeChild(HWND window, const RECT* rect);
BOOL DrawModeChildContains(HWND window, HWND other);
// The window shows another view: it is drawn again.
HRESULT SetDrawModeChildView(HWND window, HWND* view, HWND newView);

// The calls of IDrawModeWindow that every draw-mode window answers alike from its own window
// (Window: the dialog class it is made of), with the key it was made with and the view it shows.
template <class Window> class CDrawModeChild : public Window, public IDrawModeWindow {
public:
    using Window::Window;

    STDMETHODIMP Show(int command) override { return ShowDrawModeChild(this->m_hWnd, command); }
    STDMETHODIMP Move(const RECT* rect) override { return MoveDrawModeChild(this->m_hWnd, rect); }
    STDMETHODIMP_(BOOL) IsVisible() override { return this->m_hWnd && ::IsWindowVisible(this->m_hWnd); }
    STDMETHODIMP_(BOOL) ContainsWindow(HWND window) override {
        return DrawModeChildContains(this->m_hWnd, window);
    }
    STDMETHODIMP_(HWND) GetHwnd() override { return this->m_hWnd; }
    STDMETHODIMP EnableToolTips(BOOL enable) override {
        if (this->m_hWnd)
            Window::EnableToolTips(enable);
        return S_OK;
    }
    STDMETHODIMP_(LONG) GetKey() override { return m_key; }
    STDMETHODIMP SetViewWindow(HWND view) override {
        return SetDrawModeChildView(this->m_hWnd, &m_view, view);
    }
    STDMETHODIMP_(HWND) GetViewWindow() override { return m_view; }
    STDMETHODIMP Reserved1() override { return S_OK; }
    STDMETHODIMP Reserved2() override { return S_OK; }

protected:
    LONG m_key = -1;
    HWND m_view = nullptr;
};

} // namespace views

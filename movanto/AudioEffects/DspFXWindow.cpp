/*
 * Runs the frame window around effect dialogs and the numbered operations through which effects
 * drive it. An effect either gets a modeless frame at once and works with its window handle, or
 * gets a frame object, sets callback and user value on it and runs it modally. Close, move and key
 * messages arriving at the frame are passed to its child windows. Registration puts the control
 * function into the audio host's services.
 */
#include "AudioEffects/DspFXWindow.h"

#include "AudioEffects/AudioHost.h"
#include "WOXRuviBeautyDialog.h"
#include "core/AppServices.h"

#include <win32/dialog.h>

#include <new>

IMPLEMENT_DYNCREATE(CDspFXWindow, CWOX_BeautyDialog)

BEGIN_MESSAGE_MAP(CDspFXWindow, CWOX_BeautyDialog)
ON_WM_CLOSE()
ON_WM_MOVE()
END_MESSAGE_MAP()

CDspFXWindow::CDspFXWindow() : CWOX_BeautyDialog(IDD_DSPFX_WINDOW, nullptr) {
    // The skin is chosen in the constructor so that it is set before the window is created, by
    // CreateModeless or by DoModal.
    const std::string folder = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
    SetDescription(folder.c_str(), DSPFX_WINDOW_SKIN);
    SetDialogOption(WOXBDLG_OPTION_INIT, 1);
}

CDspFXWindow::~CDspFXWindow() {
    m_attached = nullptr;
    // The window is destroyed here, while the object is still a whole CDspFXWindow; in the base
    // destructors its overrides would no longer be reached.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CDspFXWindow::OnInitDialog() {
    CWOX_BeautyDialog::OnInitDialog();
    // Called after the base class has set up the dialog. Callback and user value must be set
    // before the window is created, which only the object from kind 4 allows.
    if (m_initCallback)
        m_initCallback(m_userValue, GetSafeHwnd());
    return TRUE;
}

void CDspFXWindow::OnClose() {
    HWND self = GetSafeHwnd();
    HWND child = ::GetWindow(self, GW_CHILD);
    if (!child) {
        Default();
        return;
    }
    while (child) {
        // The next sibling is fetched before the message goes out, because a child that destroys
        // itself on WM_CLOSE could no longer be asked for it.
        HWND next = ::GetWindow(child, GW_HWNDNEXT);
        ::SendMessageA(child, WM_CLOSE, 0, 0);
        child = next;
    }
    if (m_initCallback && ::IsWindow(self))
        Default();
}

void CDspFXWindow::OnMove(int x, int y) {
    HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD);
    if (!child) {
        CWOX_BeautyDialog::OnMove(x, y);
        return;
    }
    // The children receive the frame's new position, not their own; the base handler runs only for
    // a frame without children.
    for (; child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageA(child, WM_MOVE, 0, MAKELPARAM(x, y));
}

BOOL CDspFXWindow::PreTranslateMessage(MSG* pMsg) {
    if (pMsg && pMsg->message == WM_KEYDOWN) {
        for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            // The permanent map knows only windows that have a lasting CWnd object, so plain child
            // windows are passed over. The first child that takes the key ends the search.
            CWnd* wnd = CWnd::FromHandlePermanent(child);
            if (wnd && wnd != this && wnd->PreTranslateMessage(pMsg))
                return TRUE;
        }
    }
    return CWOX_BeautyDialog::PreTranslateMessage(pMsg);
}

namespace {

// Null for a handle that is dead or belongs to another kind of window, which turns kinds 2 and 3
// into no-ops.
CDspFXWindow* FrameOfHandle(intptr_t window) {
    HWND h = reinterpret_cast<HWND>(window);
    if (!h || !::IsWindow(h))
        return nullptr;
    return dynamic_cast<CDspFXWindow*>(CWnd::FromHandlePermanent(h));
}

intptr_t ShowFrame(HWND h, const RECT* rectangle, int32_t on) {
    if (!h || !::IsWindow(h))
        return 0;
    if (rectangle) {
        CWinApp* app = AfxGetApp();
        if (HICON icon = app ? app->LoadIcon(IDI_PROGRAM_ICON) : nullptr) {
            ::SendMessageA(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            ::SendMessageA(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
        // The rectangle describes the client area and is enlarged by caption, borders and menu.
        // Without a rectangle, size, place and icon stay as they are and the frame is only shown
        // or hidden.
        RECT r = *rectangle;
        const DWORD style = static_cast<DWORD>(::GetWindowLongA(h, GWL_STYLE));
        const DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(h, GWL_EXSTYLE));
        ::AdjustWindowRectEx(&r, style, ::GetMenu(h) != nullptr, exStyle);
        ::SetWindowPos(h, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED);
        ::BringWindowToTop(h);
    }
    ::ShowWindow(h, on ? SW_SHOW : SW_HIDE);
    return reinterpret_cast<intptr_t>(h);
}

} // namespace

intptr_t DspFXWindowControl(int32_t kind, intptr_t window, intptr_t value, int32_t on) {
    // The window argument is a frame object for kinds 5 to 8 but a window handle for kinds 1 to 3,
    // so this pointer may be used only in the former.
    auto* object = reinterpret_cast<CDspFXWindow*>(window);
    switch (kind) {
    case 0: {
        // With on at zero nothing is created and the main frame's handle is the answer.
        if (!on)
            return reinterpret_cast<intptr_t>(GetMainFrameHwnd());
        auto* frame = new (std::nothrow) CDspFXWindow;
        if (!frame)
            return 0;
        if (!frame->CreateModeless(IDD_DSPFX_WINDOW, CWnd::FromHandle(GetMainFrameHwnd()))) {
            delete frame;
            return 0;
        }
        return reinterpret_cast<intptr_t>(frame->GetSafeHwnd());
    }
    case 1:
        return ShowFrame(reinterpret_cast<HWND>(window), reinterpret_cast<const RECT*>(value), on);
    case 2:
        delete FrameOfHandle(window);
        return 0;
    case 3:
        if (CDspFXWindow* frame = FrameOfHandle(window))
            frame->SetAttachedWindow(reinterpret_cast<HWND>(value));
        return 0;
    case 4:
        return reinterpret_cast<intptr_t>(new (std::nothrow) CDspFXWindow);
    case 5:
        return object ? reinterpret_cast<intptr_t>(object->GetSafeHwnd()) : 0;
    case 6: {
        if (!object)
            return 0;
        // The frame is deleted once the dialog ends, so the pointer from kind 4 is dead
        // afterwards. The result comes back as a heap block holding 0 or 1, which the caller owns;
        // 0 in place of a block means no object or no memory.
        const INT_PTR result = object->DoModal();
        delete object;
        auto* block = static_cast<int32_t*>(::operator new(sizeof(int32_t), std::nothrow));
        if (block)
            *block = result != 0 ? 1 : 0;
        return reinterpret_cast<intptr_t>(block);
    }
    case 7:
        if (object)
            object->SetInitCallback(reinterpret_cast<DspFXInitCallback>(value));
        return 0;
    case 8:
        if (object)
            object->SetUserValue(value);
        return 0;
    default:
        return 0;
    }
}

void RegisterEffectWindowServices() {
    if (!win32::FindDialogTemplate(MAKEINTRESOURCEA(IDD_DSPFX_WINDOW))) {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        t.cx = 200;
        t.cy = 120;
        win32::RegisterDialogTemplate(IDD_DSPFX_WINDOW, t);
    }
    // The present services are read, changed in one member and set again, so that the other host
    // services survive.
    TAudioHostServices services = GetAudioHostServices();
    services.effectWindowControl = &DspFXWindowControl;
    SetAudioHostServices(services);
}

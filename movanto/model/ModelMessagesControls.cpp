// The command-update object, the transport button and the stretching static. The skinned
// controls of the GUI library (faders, uni buttons, the "TransportButton" class) take the plain
// platform controls' place until that library exists.
#include "model/ModelMessagesControls.h"

#include "core/AppServices.h"

namespace {

// The check state an owner-drawn button keeps, as a window property (the plain platform button
// draws nothing of its own for it).
const char kCheckProperty[] = "Nelk4.OwnerDrawnCheck";
// Used twice: to recognise such buttons in IsOwnerDrawnButton and to create them in
// CreateTransportButton, so both places must keep using this one name.
const char kTransportButtonClass[] = "TransportButton";
constexpr DWORD kTransportButtonStyle = 0x5000000Bu; // WS_CHILD | WS_VISIBLE | BS_OWNERDRAW

// Matches the class name without regard to case, as the platform does for window classes. The
// button type is a number in the low style bits, not a set of flags, so it is masked out and
// compared whole. Testing single bits of BS_OWNERDRAW would also match other types, such as check
// boxes.
bool IsOwnerDrawnButton(HWND window) {
    char name[32] = {};
    if (!GetClassNameA(window, name, sizeof name))
        return false;
    const bool button = lstrcmpiA(name, "Button") == 0 || lstrcmpiA(name, kTransportButtonClass) == 0;
    return button && (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & BS_TYPEMASK) == BS_OWNERDRAW;
}

// Falls back to the frame's handle when the class library knows no main window. FromHandle may
// hand out a temporary object, so use the result at once and don't store it.
CWnd* MainWindow() {
    if (CWnd* main = AfxGetMainWnd())
        return main;
    HWND frame = GetMainFrameHwnd();
    return frame ? CWnd::FromHandle(frame) : nullptr;
}

} // namespace

CNelk4CmdUI::CNelk4CmdUI(CWnd* control) {
    m_pOther = control;
    m_nID = control && control->m_hWnd ? static_cast<UINT>(control->GetDlgCtrlID()) : 0;
}

void CNelk4CmdUI::Enable(BOOL bOn) {
    // Both sides are reduced to true or false, since any nonzero value counts as enabled.
    // m_bEnableChanged has to be set even though nothing changes: otherwise CCmdUI::DoUpdate with
    // disableIfNoHandler would take the request as unanswered and set the state itself.
    if (m_pOther && m_pOther->m_hWnd && (IsWindowEnabled(m_pOther->m_hWnd) != FALSE) == (bOn != FALSE)) {
        m_bEnableChanged = TRUE;
        return;
    }
    CCmdUI::Enable(bOn);
}

// The presence of the property is the state: GetPropA gives null when it is absent, so the stored
// value must be nonzero.
int GetOwnerDrawnCheck(HWND button) {
    return button && GetPropA(button, kCheckProperty) ? 1 : 0;
}

void CNelk4CmdUI::SetCheck(int nCheck) {
    HWND window = m_pOther ? m_pOther->m_hWnd : nullptr;
    if (!window || !IsOwnerDrawnButton(window)) {
        CCmdUI::SetCheck(nCheck);
        return;
    }
    const int checked = nCheck != 0 ? 1 : 0;
    // Updates repeat often with the same state; leaving here avoids a redraw, and flicker, on each
    // of them.
    if (checked == GetOwnerDrawnCheck(window))
        return;
    if (checked)
        SetPropA(window, kCheckProperty, reinterpret_cast<HANDLE>(static_cast<intptr_t>(1)));
    else
        RemovePropA(window, kCheckProperty);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

int UpdateCommandUI(CWnd* control, BOOL walkParents, BOOL askMainWindow, BOOL disableIfNoHandler) {
    if (!control || !control->m_hWnd || !IsWindow(control->m_hWnd))
        return 0;
    CNelk4CmdUI ui(control);
    for (HWND parent = GetParent(control->m_hWnd); parent;
         parent = walkParents ? GetParent(parent) : nullptr) {
        // Looks up only windows that already have a lasting class-library object; a plain window
        // in the chain is passed over and the walk goes on. The first handler that answers ends
        // the search, so disableIfNoHandler matters only for the main window's update below.
        CWnd* target = CWnd::FromHandlePermanent(parent);
        if (target && target->OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui, nullptr))
            return 1;
    }
    if (!askMainWindow)
        return 0;
    CWnd* main = MainWindow();
    return main ? ui.DoUpdate(main, disableIfNoHandler) : 0;
}

BOOL CreateTransportButton(CWnd* dialog, CButton* button, UINT itemId, UINT iconId) {
    if (!dialog || !dialog->m_hWnd || !button)
        return FALSE;
    // Until the item is destroyed at the end, two children carry the same id, so the code keeps
    // working with this handle. Failures up to and including the button's creation leave the item
    // in place.
    HWND item = GetDlgItem(dialog->m_hWnd, static_cast<int>(itemId));
    if (!item)
        return FALSE;
    RECT r;
    GetWindowRect(item, &r);
    // GetWindowRect gives screen coordinates, while a child is created in its parent's client
    // coordinates.
    MapWindowPoints(nullptr, dialog->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    // The skinned transport button draws itself; until its class is registered a plain push
    // button shows the icon.
    WNDCLASSA wc;
    const bool skinned = GetClassInfoA(AfxGetInstanceHandle(), kTransportButtonClass, &wc) != FALSE;
    const DWORD style = skinned ? kTransportButtonStyle : (WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_ICON);
    BOOL made = skinned ? button->CreateEx(0, kTransportButtonClass, "", style, r, dialog, itemId)
                        : button->Create("", style, r, dialog, itemId);
    if (!made)
        return FALSE;
    CWinApp* app = AfxGetApp();
    if (HICON icon = app ? app->LoadIcon(iconId) : nullptr)
        button->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    // Must come before the item is destroyed, because the item marks the place. Dialogs step
    // through their controls in z-order, so the button takes over the item's position in that
    // sequence.
    SetWindowPos(button->m_hWnd, item, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return DestroyWindow(item);
}

BEGIN_MESSAGE_MAP(CStretchBmpStatic, CStatic)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CStretchBmpStatic::DrawStretched(CDC* dc) {
    if (!dc || !m_hWnd)
        return FALSE;
    HDC target = dc->GetSafeHdc();
    auto bitmap = reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
    BITMAP info{};
    if (!target || !bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return FALSE;
    RECT client;
    GetClientRect(&client);
    HDC source = CreateCompatibleDC(target);
    if (!source)
        return FALSE;
    // The bitmap belongs to the control: it is only borrowed here, selected out again before the
    // memory context goes, and not deleted.
    HGDIOBJ old = SelectObject(source, bitmap);
    const int oldStretch = SetStretchBltMode(target, HALFTONE);
    // With MM_TEXT a logical unit is one pixel, so the client size can serve directly as the
    // target size. The caller's mapping and stretch modes are put back afterwards.
    const int oldMap = SetMapMode(target, MM_TEXT);
    const BOOL drawn = StretchBlt(target, 0, 0, client.right - client.left, client.bottom - client.top,
                                  source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SetMapMode(target, oldMap);
    SetStretchBltMode(target, oldStretch);
    SelectObject(source, old);
    DeleteDC(source);
    return drawn;
}

BOOL CStretchBmpStatic::OnEraseBkgnd(CDC* pDC) {
    // TRUE tells the system that the background is done, so no plain fill flashes up before the
    // picture. Without a bitmap the base class erases as usual.
    if (DrawStretched(pDC))
        return TRUE;
    return CStatic::OnEraseBkgnd(pDC);
}

void CStretchBmpStatic::OnPaint() {
    // The paint context must be made even when there is nothing to draw: it validates the update
    // region, without which WM_PAINT would keep coming.
    CPaintDC dc(this);
    DrawStretched(&dc);
}

#include "afxcontrolbar.h"
#include "afxwin.h"

#include "afxapp.h"
#include "afxdialog.h"
#include "afxframe.h"

#include <afxpriv.h>

#include <algorithm>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::~CControlBar() {
    if (m_hWnd)
        DestroyWindow();
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    CFrameWnd* target = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
    if (!target)
        target = GetParentFrame();
    if (target)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CSize size = m_sizeDefault;
    if (bStretch) {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD nMode) {
    if (nMode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZDOCK) != 0);
    return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
}

namespace {
HWND BarOwner(const CWnd& bar) {
    CWnd* owner = bar.GetOwner();
    return owner ? owner->m_hWnd : ::GetParent(bar.m_hWnd);
}
} // namespace

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    HWND owner = BarOwner(*this);
    if (!owner)
        return FALSE;
    ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (CWnd::OnNotify(wParam, lParam, pResult))
        return TRUE;
    HWND owner = BarOwner(*this);
    if (!owner)
        return FALSE;
    *pResult = ::SendMessageA(owner, WM_NOTIFY, wParam, lParam);
    return TRUE;
}

CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID) {
    const win32::DialogTemplate* found = win32::FindDialogTemplate(lpszTemplateName);
    if (!found || !pParentWnd || !pParentWnd->m_hWnd) {
        SetLastError(found ? ERROR_INVALID_PARAMETER : ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    m_dwStyle = nStyle & CBRS_ALL;
    // The bar is a plain child of the frame, whatever the template says.
    win32::DialogTemplate tmpl = *found;
    tmpl.style = (tmpl.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE)) |
                 WS_CHILD | WS_CLIPSIBLINGS | (nStyle & ~CBRS_ALL & ~WS_VISIBLE);
    tmpl.exStyle &= ~WS_EX_DLGMODALFRAME;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), &tmpl, pParentWnd->m_hWnd, &AfxDlgProc, 0);
    if (!AfxUnhookWindowCreate() || !hWnd)
        return FALSE;
    SetDlgCtrlID(static_cast<int>(nID));
    CRect rect;
    GetWindowRect(&rect);
    m_sizeDefault = rect.Size();
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return TRUE;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID) {
    return Create(pParentWnd, MAKEINTRESOURCEA(nIDTemplate), nStyle, nID);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

CSize CDialogBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    if (bStretch)
        return CSize(bHorz ? 32767 : m_sizeDefault.cx, bHorz ? m_sizeDefault.cy : 32767);
    return m_sizeDefault;
}

void AFXAPI AfxDockControlBars(CWnd* pFrame, CRect& rect) {
    if (!pFrame || !pFrame->m_hWnd)
        return;
    // The bar made first sits at the edge: the children from the bottom of the z-order up.
    HWND first = ::GetWindow(pFrame->m_hWnd, GW_CHILD);
    for (HWND child = first ? ::GetWindow(first, GW_HWNDLAST) : nullptr; child;
         child = ::GetWindow(child, GW_HWNDPREV)) {
        auto* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(child));
        if (!bar || !bar->IsVisible())
            continue;
        const DWORD align = bar->m_dwStyle & CBRS_ALIGN_ANY;
        if (align != CBRS_ALIGN_TOP && align != CBRS_ALIGN_BOTTOM)
            continue;
        const CSize size = bar->CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | LM_STRETCH);
        const int height = std::clamp<int>(size.cy, 0, std::max(0, rect.Height()));
        CRect place(rect.left, align == CBRS_ALIGN_TOP ? rect.top : rect.bottom - height, rect.right, 0);
        place.bottom = place.top + height;
        CRect current;
        ::GetWindowRect(child, &current);
        pFrame->ScreenToClient(&current);
        if (current != place)
            ::MoveWindow(child, place.left, place.top, place.Width(), place.Height(), TRUE);
        if (align == CBRS_ALIGN_TOP)
            rect.top += height;
        else
            rect.bottom -= height;
    }
}

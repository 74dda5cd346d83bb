// CMDIFrameWnd and CMDIChildWnd over the MDI client window.
#include "win_internal.h"

#include <typeinfo>

#include <afxpriv.h>

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_COMMAND(ID_WINDOW_NEW, &CMDIFrameWnd::OnWindowNew)
ON_COMMAND_EX(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CMDIFrameWnd::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass)
        cs.lpszClass = afx::MDIFrameClass();
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    return CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext);
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
    return CreateClient(lpcs, nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT lpCreateStruct, CMenu* pWindowMenu) {
    DWORD dwStyle = WS_VISIBLE | WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // The frame's scroll bars move to the client.
    if (lpCreateStruct && (static_cast<DWORD>(lpCreateStruct->style) & (WS_HSCROLL | WS_VSCROLL))) {
        dwStyle |= static_cast<DWORD>(lpCreateStruct->style) & (WS_HSCROLL | WS_VSCROLL);
        ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0, SWP_NOREDRAW | SWP_FRAMECHANGED);
    }
    afx::mdi::ClientCreate ccs{afx::Hmenu(pWindowMenu), AFX_IDM_FIRST_MDICHILD};
    CRect client;
    GetClientRect(&client);
    m_hWndMDIClient = ::CreateWindowExA(WS_EX_CLIENTEDGE, afx::mdi::ClientClass(), nullptr, dwStyle, 0, 0,
                                        client.Width(), client.Height(), m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)),
                                        AfxGetInstanceHandle(), &ccs);
    if (!m_hWndMDIClient)
        return FALSE;
    ::BringWindowToTop(m_hWndMDIClient);
    return TRUE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return afx::mdi::DefFrameProc(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

void CMDIFrameWnd::OnDestroy() {
    // The client goes with the frame; its handle is stale from now on.
    CFrameWnd::OnDestroy();
}

void CMDIFrameWnd::OnSize(UINT nType, int cx, int cy) {
    CFrameWnd::OnSize(nType, cx, cy);
}

void CMDIFrameWnd::RecalcLayout(BOOL bNotify) {
    CFrameWnd::RecalcLayout(bNotify);
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(afx::Hwnd(pWndActivate)), 0);
}

namespace {

// The framework child of an active MDI child window (a raw child has no frame object to route to).
// The class of the last active child found to be a CMDIChildWnd: a class's bases never change, so
// the next command's child of the same class is one without the walk of its runtime classes.
[[gnu::noinline]] CMDIChildWnd* FrameworkChild(HWND hActive, BOOL* pbMaximized) {
    thread_local const std::type_info* t_childClass = nullptr;
    CWnd* pWnd = nullptr;
    if (!afx::HandleMap<HWND, CWnd>::FindKept(hActive, &pWnd)) [[unlikely]]
        pWnd = CWnd::FromHandlePermanent(hActive);
    if (pWnd && &typeid(*pWnd) == t_childClass) [[likely]]
        return static_cast<CMDIChildWnd*>(pWnd);
    if (!pWnd || !pWnd->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) {
        if (pbMaximized)
            *pbMaximized = FALSE;
        return nullptr;
    }
    t_childClass = &typeid(*pWnd);
    return static_cast<CMDIChildWnd*>(pWnd);
}

// The active child of a client that is not this thread's own MDI client.
[[gnu::noinline]] CMDIChildWnd* ActiveOfOtherClient(HWND hClient, BOOL* pbMaximized) {
    if (!::IsWindow(hClient))
        return nullptr;
    HWND hActive =
        reinterpret_cast<HWND>(::SendMessageA(hClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(pbMaximized)));
    if (!hActive) {
        if (pbMaximized)
            *pbMaximized = FALSE;
        return nullptr;
    }
    return FrameworkChild(hActive, pbMaximized);
}

} // namespace

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    // Asked around every command: the client of this thread answers without a message, and a
    // frame without an active child goes no further.
    if (pbMaximized)
        *pbMaximized = FALSE;
    if (!m_hWndMDIClient)
        return nullptr;
    HWND hActive = nullptr;
    if (!afx::mdi::ActiveOfOwnClient(m_hWndMDIClient, &hActive, pbMaximized)) [[unlikely]]
        return ActiveOfOtherClient(m_hWndMDIClient, pbMaximized);
    if (!hActive)
        return nullptr;
    return FrameworkChild(hActive, pbMaximized);
}

void CMDIFrameWnd::MDIIconArrange() {
    ::SendMessageA(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}
void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
    ::SendMessageA(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(afx::Hwnd(pWnd)), 0);
}
void CMDIFrameWnd::MDINext() {
    ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}
void CMDIFrameWnd::MDIPrev() {
    ::SendMessageA(m_hWndMDIClient, WM_MDINEXT, 0, 1);
}
void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
    ::SendMessageA(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(afx::Hwnd(pWnd)), 0);
}
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu) {
    return CMenu::FromHandle(reinterpret_cast<HMENU>(
        ::SendMessageA(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(afx::Hmenu(pFrameMenu)),
                       reinterpret_cast<LPARAM>(afx::Hmenu(pWindowMenu)))));
}
void CMDIFrameWnd::MDITile() {
    ::SendMessageA(m_hWndMDIClient, WM_MDITILE, 0, 0);
}
void CMDIFrameWnd::MDITile(int nType) {
    ::SendMessageA(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0);
}
void CMDIFrameWnd::MDICascade() {
    ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}
void CMDIFrameWnd::MDICascade(int nType) {
    ::SendMessageA(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(nType), 0);
}
int CMDIFrameWnd::GetMDIChildCount() const {
    return static_cast<int>(afx::mdi::Children(m_hWndMDIClient).size());
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* pActiveChild = MDIGetActive();
    return pActiveChild ? static_cast<CFrameWnd*>(pActiveChild) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active child (its view and document) has the first say.
    if (CMDIChildWnd* pActiveChild = MDIGetActive()) {
        if (pActiveChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Window-menu entries of the children go to the client's default handling.
    if (lParam == 0 && LOWORD(wParam) >= AFX_IDM_FIRST_MDICHILD) {
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    CMDIChildWnd* pActiveChild = MDIGetActive();
    if (pActiveChild && pActiveChild->PreTranslateMessage(pMsg))
        return TRUE;
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        if (m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
            return TRUE;
    }
    return FALSE;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    CMDIChildWnd* pActiveChild = MDIGetActive();
    CDocument* pDocument = GetActiveDocument();
    if (bAddToTitle && pActiveChild && (pActiveChild->GetStyle() & WS_MAXIMIZE) == 0 &&
        (pDocument || (pDocument = pActiveChild->GetActiveDocument()) != nullptr)) {
        UpdateFrameTitleForDocument(pDocument->GetTitle());
    } else {
        CString title;
        if (pActiveChild && (pActiveChild->GetStyle() & WS_MAXIMIZE) == 0)
            title = pActiveChild->GetTitle();
        UpdateFrameTitleForDocument(title.IsEmpty() ? nullptr : static_cast<LPCTSTR>(title));
    }
}

LRESULT CMDIFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    OnIdleUpdate();
    // The active child's delayed work too.
    if (CMDIChildWnd* pActiveChild = MDIGetActive())
        afx::CallWndProc(pActiveChild, pActiveChild->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
    return 0;
}

void CMDIFrameWnd::OnWindowNew() {
    // Another frame (with its own view) on the active document.
    CMDIChildWnd* pActiveChild = MDIGetActive();
    CDocument* pDocument = pActiveChild ? pActiveChild->GetActiveDocument() : nullptr;
    if (!pDocument)
        return;
    CDocTemplate* pTemplate = pDocument->GetDocTemplate();
    if (!pTemplate)
        return;
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDocument, pActiveChild);
    if (!pFrame)
        return;
    pTemplate->InitialUpdateFrame(pFrame, pDocument);
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
    switch (nID) {
    case ID_WINDOW_ARRANGE:
        MDIIconArrange();
        return TRUE;
    case ID_WINDOW_CASCADE:
        MDICascade();
        return TRUE;
    case ID_WINDOW_TILE_HORZ:
        MDITile(0);
        return TRUE;
    case ID_WINDOW_TILE_VERT:
        MDITile(1);
        return TRUE;
    default:
        return FALSE;
    }
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
ON_WM_MOUSEACTIVATE()
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CHILD;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
    if (!pParentWnd) {
        CWnd* pMainWnd = AfxGetMainWnd();
        if (pMainWnd && pMainWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
            pParentWnd = static_cast<CMDIFrameWnd*>(pMainWnd);
    }
    if (!pParentWnd || !pParentWnd->m_hWndMDIClient) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        PostNcDestroy();
        return FALSE;
    }
    m_strTitle = lpszWindowName;

    CREATESTRUCT cs{};
    cs.style = static_cast<LONG>(dwStyle | WS_CHILD);
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.hwndParent = pParentWnd->m_hWnd;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = afx::SpanOf(rect.left, rect.right);
    cs.cy = afx::SpanOf(rect.top, rect.bottom);
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = pContext;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // Made hidden through the client; shown below as asked.
    afx::mdi::ChildCreate mcs{cs.lpszClass,
                              cs.lpszName,
                              cs.hInstance,
                              cs.x,
                              cs.y,
                              cs.cx,
                              cs.cy,
                              static_cast<DWORD>(cs.style) & ~(WS_MAXIMIZE | WS_VISIBLE),
                              reinterpret_cast<LPARAM>(pContext)};
    AfxHookWindowCreate(this);
    HWND hWnd = reinterpret_cast<HWND>(
        ::SendMessageA(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();
    if (!hWnd)
        return FALSE;
    if (dwStyle & WS_VISIBLE) {
        ::BringWindowToTop(hWnd);
        if (dwStyle & WS_MINIMIZE)
            ShowWindow(SW_SHOWMINIMIZED);
        else if (dwStyle & WS_MAXIMIZE)
            pParentWnd->MDIMaximize(this);
        else
            ShowWindow(SW_SHOWNORMAL);
        pParentWnd->MDIActivate(this);
    }
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    CString strFullString = afx::LoadResString(nIDResource);
    CString strTitle = strFullString;
    int newline = strFullString.Find('\n');
    if (newline >= 0)
        strTitle = strFullString.Left(newline);
    CMDIFrameWnd* pFrame = nullptr;
    if (pParentWnd && pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        pFrame = static_cast<CMDIFrameWnd*>(pParentWnd);
    return Create(nullptr, strTitle, dwDefaultStyle, rectDefault, pFrame, pContext);
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // The context travels inside the MDI creation record.
    CCreateContext* pContext = nullptr;
    if (lpCreateStruct && lpCreateStruct->lpCreateParams) {
        auto* mcs = static_cast<afx::mdi::ChildCreate*>(lpCreateStruct->lpCreateParams);
        pContext = reinterpret_cast<CCreateContext*>(mcs->lParam);
    }
    return OnCreateHelper(lpCreateStruct, pContext);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC super = *GetSuperWndProcAddr();
    if (super && super != &AfxWndProc && super != &::DefWindowProcA) {
        // A class with a procedure of its own passes the message there.
        return ::CallWindowProcA(super, m_hWnd, message, wParam, lParam);
    }
    return afx::mdi::DefChildProc(m_hWnd, message, wParam, lParam);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    HWND hClient = ::GetParent(m_hWnd);
    CWnd* pFrame = CWnd::FromHandlePermanent(::GetParent(hClient));
    if (pFrame && pFrame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        return static_cast<CMDIFrameWnd*>(pFrame);
    return nullptr;
}

void CMDIChildWnd::MDIDestroy() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIActivate() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIMaximize() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::MDIRestore() {
    ::SendMessageA(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}
void CMDIChildWnd::SetHandles(HMENU hMenu, HACCEL hAccel) {
    m_hMenuShared = hMenu;
    m_hAccelTable = hAccel;
}

BOOL CMDIChildWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    // The frame's title is not rebuilt for every step of the child's end.
    CMDIFrameWnd* pFrameWnd = GetMDIFrame();
    HWND hWndFrame = pFrameWnd ? pFrameWnd->m_hWnd : nullptr;
    LONG style = hWndFrame ? ::GetWindowLongA(hWndFrame, GWL_STYLE) : 0;
    if (hWndFrame)
        ::SetWindowLongA(hWndFrame, GWL_STYLE,
                         static_cast<LONG>(static_cast<DWORD>(style) & ~FWS_ADDTOTITLE));
    HWND hClient = ::GetParent(m_hWnd);
    if (hClient && !afx::mdi::Children(hClient).empty())
        MDIDestroy();
    else
        CFrameWnd::DestroyWindow();
    // `this` is gone now (frames delete themselves).
    if (hWndFrame && ::IsWindow(hWndFrame)) {
        ::SetWindowLongA(hWndFrame, GWL_STYLE, style);
        if (pFrameWnd == CWnd::FromHandlePermanent(hWndFrame))
            pFrameWnd->OnUpdateFrameTitle(TRUE);
    }
    return TRUE;
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // The accelerators work in the main frame's context.
    CMDIFrameWnd* pFrameWnd = GetMDIFrame();
    HACCEL hAccel = GetDefaultAccelerator();
    return hAccel && pFrameWnd && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
           ::TranslateAcceleratorA(pFrameWnd->m_hWnd, hAccel, pMsg);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    CMDIFrameWnd* pFrameWnd = GetMDIFrame();
    if (nCmdShow == -1 && pFrameWnd) {
        BOOL bMaximized = FALSE;
        pFrameWnd->MDIGetActive(&bMaximized);
        DWORD dwStyle = GetStyle();
        if (bMaximized || (dwStyle & WS_MAXIMIZE))
            nCmdShow = SW_SHOWMAXIMIZED;
        else if (dwStyle & WS_MINIMIZE)
            nCmdShow = SW_SHOWMINIMIZED;
    }
    CFrameWnd::ActivateFrame(nCmdShow);
    if (pFrameWnd && (GetStyle() & WS_VISIBLE)) {
        if (nCmdShow == SW_SHOWMAXIMIZED)
            pFrameWnd->MDIMaximize(this);
        MDIActivate();
    }
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        pFrame->OnUpdateFrameTitle(bAddToTitle);
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    if (bAddToTitle) {
        CDocument* pDocument = GetActiveDocument();
        CString text = pDocument ? pDocument->GetTitle() : m_strTitle;
        if (m_nWindow > 0)
            text.AppendFormat(":%d", m_nWindow);
        CString current;
        GetWindowText(current);
        if (current != text)
            SetWindowText(text);
    }
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL, CWnd*, HMENU) {
    // There is no menu bar of the system's to exchange.
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*) {
    CView* pActiveView = GetActiveView();
    if (!bActivate && pActiveView)
        pActiveView->OnActivateView(FALSE, pActiveView, pActiveView);
    OnUpdateFrameTitle(bActivate || pActivateWnd != nullptr);
    if (bActivate && pActiveView)
        pActiveView->OnActivateView(TRUE, pActiveView, pActiveView);
}

int CMDIChildWnd::OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message) {
    int nResult = CFrameWnd::OnMouseActivate(pDesktopWnd, nHitTest, message);
    if (nResult == MA_NOACTIVATE || nResult == MA_NOACTIVATEANDEAT)
        return nResult;
    if (CMDIFrameWnd* pFrameWnd = GetMDIFrame()) {
        if (pFrameWnd->MDIGetActive() != this)
            MDIActivate();
    }
    return nResult;
}

void CMDIChildWnd::OnDestroy() {
    OnUpdateFrameMenu(FALSE, nullptr, nullptr);
    CFrameWnd::OnDestroy();
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy) {
    CFrameWnd::OnSize(nType, cx, cy);
}

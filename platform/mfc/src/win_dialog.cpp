// CDialog: modeless and modal dialogs over the dialog manager's templates.
#include "win_internal.h"

#include <cstring>
#include <strings.h>

// Creates dialogs from templates, runs them modally or modelessly and routes their input and
// commands. Both kinds are created by CreateDlgIndirect, which ties the object to the window
// before the dialog procedure calls OnInitDialog, where the controls are first filled. DoModal
// then disables the owner, runs the message loop until EndDialog clears WF_CONTINUEMODAL, and
// gives the owner back before it destroys the window. That flag is shared by creation, loop and
// EndDialog, so a dialog may end itself at any of these stages. Commands the dialog does not
// handle go on to its parent and then to the thread.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_MESSAGE(WM_SETFONT, &CDialog::HandleSetFont)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    // The creation hook has attached the object by now, so the handle leads back to it.
    // OnInitDialog's result goes to the dialog manager: TRUE lets it set the initial focus, FALSE
    // means the dialog has done so.
    if (message == WM_INITDIALOG) {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, pWnd);
        return pDlg ? pDlg->OnInitDialog() : TRUE;
    }
    // FALSE leaves other messages to the dialog manager's default handling.
    return FALSE;
}

// The template is given by name or by an id packed into the pointer. A name is copied into
// m_templateName, so the caller's buffer may go away before DoModal; an id is kept as it is and
// also becomes the help id.
CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
    if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
        m_templateName = lpszTemplateName;
        m_lpszTemplateName = m_templateName;
    } else {
        m_lpszTemplateName = lpszTemplateName;
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}

// Destroys a window that is still open. Overrides in derived classes no longer run at this point,
// because their part of the object is already gone.
CDialog::~CDialog() {
    if (m_hWnd)
        DestroyWindow();
}

const win32::DialogTemplate* CDialog::FindTemplate() const {
    // A template given to InitModalIndirect goes before the name or id.
    if (m_lpDialogTemplate)
        return m_lpDialogTemplate;
    return win32::FindDialogTemplate(m_lpszTemplateName);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
        m_templateName = lpszTemplateName;
        m_lpszTemplateName = m_templateName;
    } else {
        m_lpszTemplateName = lpszTemplateName;
        // A help id set earlier, for example by a constructor, is kept.
        if (m_nIDHelp == 0)
            m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    }
    const win32::DialogTemplate* tmpl = win32::FindDialogTemplate(m_lpszTemplateName);
    if (!tmpl) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        // A failed creation ends with PostNcDestroy, as a destroyed window does. An object that
        // deletes itself there is gone when Create returns FALSE, so the caller must not touch it.
        PostNcDestroy();
        return FALSE;
    }
    return CreateIndirect(tmpl, pParentWnd, nullptr);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
    m_lpDialogInit = lpDialogInit;
    // Without a parent, the application's main window takes that part.
    if (!pParentWnd)
        pParentWnd = AfxGetMainWnd();
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd, AfxGetResourceHandle());
}

// The common creation step for modal and modeless dialogs. It returns FALSE both when the window
// could not be made and when OnInitDialog ended the dialog.
BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
    if (!lpDialogTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        PostNcDestroy();
        return FALSE;
    }
    // The result stays -1 unless EndDialog sets another.
    m_nModalResult = -1;
    // Set before the window exists, because OnInitDialog runs inside the creation call and may
    // already call EndDialog.
    m_nFlags |= WF_CONTINUEMODAL;
    // Attaches this object to the next window created. Without it AfxDlgProc would find no CDialog
    // for the handle, and OnInitDialog would not be called.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpDialogTemplate, afx::Hwnd(pParentWnd), &AfxDlgProc, 0);
    if (!AfxUnhookWindowCreate()) {
        // The window was refused before it existed: clean up as after its end.
        PostNcDestroy();
        return FALSE;
    }
    // A failed creation destroyed the window: the object has had its PostNcDestroy already.
    if (!hWnd)
        return FALSE;
    // EndDialog during OnInitDialog: the dialog does not stay.
    if (!(m_nFlags & WF_CONTINUEMODAL)) {
        ::DestroyWindow(hWnd);
        return FALSE;
    }
    return TRUE;
}

// Prepares DoModal to use a template in memory. Only the pointer is kept, so the template has to
// stay valid until DoModal has used it.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit) {
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    m_lpDialogInit = lpDialogInit;
    return lpDialogTemplate != nullptr;
}

HWND CDialog::PreModal() {
    return afx::Hwnd(CWnd::GetSafeOwner(m_pParentWnd, &m_hWndTop));
}

// Undoes PreModal: releases the handle and enables the top-level window again, if it still exists.
void CDialog::PostModal() {
    Detach();
    if (m_hWndTop && ::IsWindow(m_hWndTop))
        ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = nullptr;
}

// Returns the value given to EndDialog, or -1 if the dialog could not be shown, was already open
// or ended in an exception.
INT_PTR CDialog::DoModal() {
    if (m_hWnd) {
        // Already made (modeless): it cannot become modal.
        SetLastError(ERROR_ALREADY_EXISTS);
        return -1;
    }
    const win32::DialogTemplate* tmpl = FindTemplate();
    if (!tmpl) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    HWND hWndParent = PreModal();
    BOOL bEnableParent = FALSE;
    // Only an owner that is enabled now is disabled and later enabled again; one disabled by
    // someone else stays so.
    if (hWndParent && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }
    try {
        if (CreateDlgIndirect(tmpl, CWnd::FromHandle(hWndParent), AfxGetResourceHandle())) {
            // Kept aside because the command sent below may destroy the window and change m_hWnd.
            HWND hWnd = m_hWnd;
            // Tests answer for the person: the answer is the button that would be clicked.
            if ((m_nFlags & WF_CONTINUEMODAL) && win32::HasAnswerHook()) {
                win32::Question q;
                CString caption;
                GetWindowText(caption);
                q.caption = caption.str();
                q.kind = "Dialog:" + q.caption;
                q.defaultAnswer = 0;
                int answer = win32::Ask(q);
                // An answer of 0 means that none was given, and the dialog runs its normal loop.
                if (answer != 0) {
                    HWND hButton = nullptr;
                    GetDlgItem(answer, &hButton);
                    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(answer), BN_CLICKED),
                                reinterpret_cast<LPARAM>(hButton));
                    // The handler may have left the dialog open, as OnOK does when validation
                    // fails. It is then closed with the answer itself: for IDOK, DoModal returns
                    // IDOK although OnOK did not finish.
                    if (::IsWindow(hWnd) && CWnd::FromHandlePermanent(hWnd) == this &&
                        (m_nFlags & WF_CONTINUEMODAL))
                        EndDialog(answer);
                }
            }
            // Tested again, since the answer or a handler may have ended the dialog already; the
            // loop must not start then.
            if (m_hWnd && (m_nFlags & WF_CONTINUEMODAL)) {
                DWORD dwFlags = MLF_SHOWONIDLE;
                if (GetStyle() & DS_NOIDLEMSG)
                    dwFlags |= MLF_NOIDLEMSG;
                RunModalLoop(dwFlags);
            }
            if (m_hWnd)
                SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    } catch (CException* e) {
        // The exception stops here without a message; the caller sees only -1.
        e->Delete();
        m_nModalResult = -1;
    }
    // The owner is enabled before the dialog is destroyed. Windows cannot activate a disabled
    // owner, so in the other order a window of another program could come to the front.
    if (bEnableParent && ::IsWindow(hWndParent))
        ::EnableWindow(hWndParent, TRUE);
    if (hWndParent && m_hWnd && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    DestroyWindow();
    PostModal();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    // Stops the modal loop and records the result. During creation no loop runs yet, but the
    // cleared flag makes CreateDlgIndirect give up the window.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    if (m_hWnd)
        ::EndDialog(m_hWnd, nResult);
}

void CDialog::MapDialogRect(LPRECT lpRect) const {
    ::MapDialogRect(m_hWnd, lpRect);
}
void CDialog::NextDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}
void CDialog::PrevDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}
// The 1 in lParam says that wParam is a window handle; with 0, as in the two methods above, wParam
// only gives the direction.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(afx::Hwnd(pWndCtrl)), 1);
}
void CDialog::SetDefID(UINT nID) {
    ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0);
}
// The low word holds the id, and the high word is DC_HASDEFID when there is a default button.
DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

BOOL CDialog::OnInitDialog() {
    if (!UpdateData(FALSE)) {
        // If the first exchange fails, the dialog closes before it is shown, and DoModal returns
        // -1.
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

// Copies the controls into the members before the loop ends, so the caller can read them once
// DoModal has returned IDOK.
void CDialog::OnOK() {
    // A failed validation has told the user and put the focus on the field.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    // The dialog manager calls the dialog procedure, and so OnInitDialog.
    return Default();
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
    OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
    return Default();
}

// Offers keyboard and mouse messages to the dialog manager, which handles Tab, arrows, Enter and
// Escape. Others, such as timers and paints, return FALSE and are dispatched normally.
BOOL CDialog::PreTranslateInput(LPMSG lpMsg) {
    if ((lpMsg->message < WM_KEYFIRST || lpMsg->message > WM_KEYLAST) &&
        (lpMsg->message < WM_MOUSEFIRST || lpMsg->message > WM_MOUSELAST))
        return FALSE;
    return IsDialogMessage(lpMsg);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Escape in a multi-line edit still cancels a dialog whose Cancel is there and enabled.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL) &&
        (::GetWindowLongA(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE)) {
        char cls[16] = {};
        ::GetClassNameA(pMsg->hwnd, cls, sizeof(cls));
        // The bit tested as ES_MULTILINE means something else for other window classes, so the
        // class name has to confirm that this is an edit control.
        if (strcasecmp(cls, WC_EDIT) == 0) {
            HWND hItem = ::GetDlgItem(m_hWnd, IDCANCEL);
            // A disabled Cancel button blocks the key; a dialog without one still gets the
            // command.
            if (!hItem || ::IsWindowEnabled(hItem)) {
                SendMessage(WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
        }
    }
    return PreTranslateInput(pMsg);
}

// Tries the dialog, then its parent, then the thread, and stops at the first that handles the
// command. An ordinary control id such as IDOK is no command id, so it does not reach the parent,
// where the same number could mean something else.
BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Control notifications and system commands stay with the dialog.
    if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || !IS_COMMAND_ID(nID) || nID >= 0xF000)
        return FALSE;
    CWnd* pOwner = GetParent();
    if (pOwner && pOwner != this && pOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinThread* pThread = AfxGetThread();
    return pThread && pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// CWinThread: threads with the framework's message loop, idle processing and pre-translation.
#include "win_internal.h"

#include <afxdialog.h>
#include <afxpriv.h>

#include <condition_variable>
#include <memory>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Lets the new thread wait until its creator has filled in the handle and id.
struct ThreadStartup {
    CWinThread* thread = nullptr;
    std::mutex lock;
    std::condition_variable ready;
    bool go = false;
};

// The last mouse position pumped, so repeated moves to the same place do not restart idle time.
struct IdleTracking {
    POINT lastCursor{-1, -1};
    UINT lastMessage = 0;
};
thread_local IdleTracking t_idle;

} // namespace

struct AfxThreadStart {
    static DWORD WINAPI Entry(LPVOID param) {
        auto* owner = static_cast<std::shared_ptr<ThreadStartup>*>(param);
        std::shared_ptr<ThreadStartup> keep = std::move(*owner);
        delete owner;
        {
            std::unique_lock<std::mutex> l(keep->lock);
            keep->ready.wait(l, [&] { return keep->go; });
        }
        CWinThread* pThread = keep->thread;
        keep.reset();

        afx::State().pThread = pThread;
        DWORD result;
        if (pThread->m_pfnThreadProc)
            result = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
        else if (!pThread->InitInstance())
            result = static_cast<DWORD>(pThread->ExitInstance());
        else
            result = static_cast<DWORD>(pThread->Run());
        afx::State().pThread = nullptr;
        if (pThread->m_bAutoDelete)
            pThread->Delete();
        AfxUnlockTempMaps(TRUE);
        return result;
    }
};

DWORD WINAPI CWinThread::ThreadEntry(LPVOID param) {
    return AfxThreadStart::Entry(param);
}

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
    if (m_hThread)
        ::CloseHandle(m_hThread);
    afx::ThreadState& st = afx::State();
    if (st.pThread == this)
        st.pThread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (m_hThread) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    auto startup = std::make_shared<ThreadStartup>();
    startup->thread = this;
    auto* param = new std::shared_ptr<ThreadStartup>(startup);
    DWORD id = 0;
    HANDLE h =
        ::CreateThread(lpSecurityAttrs, nStackSize, &CWinThread::ThreadEntry, param, dwCreateFlags, &id);
    if (!h) {
        delete param;
        return FALSE;
    }
    m_hThread = h;
    m_nThreadID = id;
    {
        std::lock_guard<std::mutex> g(startup->lock);
        startup->go = true;
        startup->ready.notify_one();
    }
    return TRUE;
}

int CWinThread::GetThreadPriority() {
    return ::GetThreadPriority(m_hThread);
}
BOOL CWinThread::SetThreadPriority(int nPriority) {
    return ::SetThreadPriority(m_hThread, nPriority);
}
DWORD CWinThread::SuspendThread() {
    return ::SuspendThread(m_hThread);
}
DWORD CWinThread::ResumeThread() {
    return ::ResumeThread(m_hThread);
}
BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}

CWnd* CWinThread::GetMainWnd() {
    if (m_pActiveWnd)
        return m_pActiveWnd;
    if (m_pMainWnd)
        return m_pMainWnd;
    return CWnd::GetActiveWindow();
}

void CWinThread::Delete() {
    if (m_bAutoDelete)
        delete this;
}

int CWinThread::Run() {
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        // Idle work while the queue is empty.
        while (bIdle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    // Thread messages go to the thread's message map.
    if (!pMsg->hwnd) {
        const AFX_MSGMAP* map = GetMessageMap();
        for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
            for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry && entry->nSig != AfxSig_end;
                 ++entry) {
                bool match = entry->nMessage == pMsg->message && pMsg->message < 0xC000u;
                if (!match && entry->nMessage == 0xC000u && pMsg->message >= 0xC000u) {
                    const UINT* registered = reinterpret_cast<const UINT*>(entry->nSig);
                    match = registered && *registered == pMsg->message;
                }
                if (match) {
                    AFX_MSGCALL call{pMsg->message, pMsg->wParam, pMsg->lParam, 0, nullptr};
                    entry->pfn(this, call);
                    return TRUE;
                }
            }
        }
        return FALSE;
    }
    // The message's window and its parents up to the main window.
    CWnd* pMainWnd = AfxGetMainWnd();
    if (CWnd::WalkPreTranslateTree(afx::Hwnd(pMainWnd), pMsg))
        return TRUE;
    // Windows outside the main window (modeless dialogs) still reach its accelerators.
    if (pMainWnd && pMainWnd->m_hWnd) {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        if (pWnd && pWnd->GetTopLevelParent() != pMainWnd)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        if (t_idle.lastCursor.x == pMsg->pt.x && t_idle.lastCursor.y == pMsg->pt.y &&
            t_idle.lastMessage == pMsg->message)
            return FALSE;
        t_idle.lastCursor = pMsg->pt;
        t_idle.lastMessage = pMsg->message;
        return TRUE;
    }
    // Painting and the caret's blink timer do not restart idle time.
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118u;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        // The main window and its children update their command state.
        CWnd* pMainWnd = m_pMainWnd;
        if (pMainWnd && pMainWnd->m_hWnd && pMainWnd->IsWindowVisible()) {
            afx::CallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
        // Plain dialogs are not the main window's children; their listed controls update here.
        AfxRunIdleUpdateControls();
    } else {
        // Temporary objects live until now.
        if (afx::State().tempMapLock == 0) {
            AfxLockTempMaps();
            AfxUnlockTempMaps(TRUE);
        }
    }
    return lCount < 0;
}

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg) {
    if (pMsg && pMsg->message == WM_CREATE)
        return -1; // the window is not made
    if (pMsg && pMsg->message == WM_PAINT) {
        // Or the paint would come again and again.
        ::ValidateRect(pMsg->hwnd, nullptr);
        return 0;
    }
    // The user was told already when validation failed.
    if (e && !e->IsKindOf(RUNTIME_CLASS(CUserException)))
        e->ReportError(MB_ICONEXCLAMATION);
    return 0;
}

BOOL CWinThread::ProcessMessageFilter(int, LPMSG lpMsg) {
    return lpMsg ? PreTranslateMessage(lpMsg) : FALSE;
}

// ---------------------------------------------------------------------------------------------

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (!pfnThreadProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CWinThread* pThread = new CWinThread(pfnThreadProc, pParam);
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        pThread->Delete();
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CObject* object = pThreadClass->CreateObject();
    if (!object)
        return nullptr;
    CWinThread* pThread = static_cast<CWinThread*>(object);
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        pThread->Delete();
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}

void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete) {
    afx::ThreadState& st = afx::State();
    if (CWinThread* pThread = st.pThread) {
        st.pThread = nullptr;
        if (bDelete && pThread->m_bAutoDelete)
            pThread->Delete();
    }
    AfxUnlockTempMaps(TRUE);
    ::ExitThread(nExitCode);
}

CWinThread* AFXAPI AfxGetThread() {
    return afx::State().pThread;
}

BOOL AFXAPI AfxPumpMessage() {
    if (CWinThread* pThread = AfxGetThread())
        return pThread->PumpMessage();
    // A thread without a CWinThread pumps as the framework would.
    MSG& msg = afx::State().msgCur;
    if (!::GetMessageA(&msg, nullptr, 0, 0))
        return FALSE;
    if (msg.message != WM_KICKIDLE) {
        CWnd* pMainWnd = AfxGetMainWnd();
        if (!CWnd::WalkPreTranslateTree(afx::Hwnd(pMainWnd), &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return TRUE;
}

void AFXAPI AfxPostQuitMessage(int nExitCode) {
    ::PostQuitMessage(nExitCode);
}

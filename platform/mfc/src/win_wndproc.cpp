// Message dispatch: the framework's window procedure, the message-map lookup, command and
// notification routing with reflection to controls, pre-translation and modal loops.
#include "win_internal.h"

#include <afxpriv.h>

#include <cstddef>
#include <cstring>

namespace {

// Takes each window message from AfxWndProc to the object of its window and on to a handler in the
// class's message map, or to the default procedure. CallWndProc records the message in the
// thread's lastSentMsg, which Default and the reflection to controls read later, and turns
// framework exceptions into results. Commands and notifications are offered first to the control
// that sent them and then to OnCmdMsg. The map search runs from the derived class to its bases, so
// a derived handler wins, and a small table per thread remembers the answers. The modal loop at
// the end pumps messages and runs idle work until EndModalLoop clears its flag or the window goes
// away.
[[gnu::noinline]] const AFX_MSGMAP_ENTRY* SearchWndEntry(const AFX_MSGMAP* map, UINT message) {
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        if (message < 0xC000u) {
            if (const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(map->lpEntries, message, 0, 0))
                return entry;
        } else {
            for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry && entry->nSig != AfxSig_end;
                 ++entry) {
                // Registered messages get their number at run time, so the table cannot hold it.
                // Their entries carry 0xC000 as a marker, and nSig holds the address of the
                // variable with the real number.
                if (entry->nMessage != 0xC000u)
                    continue;
                const UINT* registered = reinterpret_cast<const UINT*>(entry->nSig);
                if (registered && *registered == message)
                    return entry;
            }
        }
    }
    return nullptr;
}

// The entry of the message in the class's map chain (registered messages by their number).
// Message maps are static tables that never change, so the answers for the ordinary messages
// are remembered per thread: every message of every window passes here.
[[gnu::always_inline]] inline const AFX_MSGMAP_ENTRY* FindWndEntry(const AFX_MSGMAP* map, UINT message) {
    // Registered messages and a null map skip the table. As no null map gets past this point, an
    // unused slot, whose map is null, can never match.
    if (!map || message >= 0xC000u)
        return SearchWndEntry(map, message);
    struct Slot {
        const AFX_MSGMAP* map = nullptr;
        UINT message = 0;
        const AFX_MSGMAP_ENTRY* entry = nullptr;
    };
    constexpr size_t kSlots = 512;
    thread_local Slot slots[kSlots];
    // Mixes the map's address with the message. With 8-byte pointers, a map at 0x1000 gives 512 *
    // 31 = 15872, a multiple of 512, so message 15 lands in slot 15, and so does message 527.
    const size_t at = (reinterpret_cast<uintptr_t>(map) / sizeof(void*) * 31u + message) % kSlots;
    Slot& slot = slots[at];
    // Both keys are compared, since different pairs can share a slot; the newcomer replaces the
    // older pair. A null answer is kept too, so messages without a handler are not searched for
    // again.
    if (slot.map != map || slot.message != message)
        slot = Slot{map, message, SearchWndEntry(map, message)};
    return slot.entry;
}

// Modal dialogs that did not move while being set up are centred on their owner.
void PostInitDialog(CWnd* pWnd, const CRect& rectOld, DWORD dwStyleOld) {
    // Centring is only for a dialog that was hidden before WM_INITDIALOG, is hidden still, is no
    // child and has not been moved by its handler.
    if (dwStyleOld & WS_VISIBLE)
        return;
    if (pWnd->GetStyle() & (WS_VISIBLE | WS_CHILD))
        return;
    CRect rect;
    pWnd->GetWindowRect(&rect);
    if (rectOld.left != rect.left || rectOld.top != rect.top)
        return;
    HWND hOwner = ::GetWindow(pWnd->m_hWnd, GW_OWNER);
    // A modal dialog runs with its owner disabled, so an enabled owner means a modeless dialog,
    // which keeps its place.
    if (hOwner && ::IsWindowEnabled(hOwner))
        return;
    pWnd->CenterWindow();
}

} // namespace

namespace afx {

namespace {

// WM_INITDIALOG: a dialog that did not move while it was set up is centred afterwards.
[[gnu::noinline]] LRESULT InitDialogProc(CWnd* pWnd, HWND hWnd, WPARAM wParam, LPARAM lParam) {
    // Position and style must be read before the handler runs, as they are what the later state is
    // compared with.
    CRect rectOld;
    pWnd->GetWindowRect(&rectOld);
    const DWORD dwStyle = pWnd->GetStyle();
    const LRESULT lResult = pWnd->WindowProc(WM_INITDIALOG, wParam, lParam);
    // The handler may have destroyed the dialog and its object. Looking up the handle proves the
    // pointer is still good before it is used.
    if (CWnd::FromHandlePermanent(hWnd) == pWnd)
        PostInitDialog(pWnd, rectOld, dwStyle);
    return lResult;
}

} // namespace

LRESULT CallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    ThreadState& st = State();
    // Nested messages put the outer one back; only its first four parts (window, message and
    // parameters) are ever set, and they are kept as one block.
    MSG& current = st.lastSentMsg;
    // Covers hwnd, message, wParam and lParam, 32 bytes on 64-bit Windows; the time and the point
    // behind them are neither saved nor changed.
    constexpr size_t kSentParts = offsetof(MSG, lParam) + sizeof(LPARAM);
    unsigned char outer[kSentParts];
    std::memcpy(outer, &current, kSentParts);
    current.hwnd = hWnd;
    current.message = nMsg;
    current.wParam = wParam;
    current.lParam = lParam;

    LRESULT lResult = 0;
    try {
        if (nMsg == WM_INITDIALOG) [[unlikely]]
            lResult = InitDialogProc(pWnd, hWnd, wParam, lParam);
        else
            lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
        MSG msg = current;
        CWinThread* thread = AfxGetThread();
        if (thread)
            lResult = thread->ProcessWndProcException(e, &msg);
        else
            lResult = (nMsg == WM_CREATE) ? -1 : 0;
        e->Delete();
    }
    // A handler that sent this message goes on after it returns and may still call Default, which
    // must then find the outer message again.
    std::memcpy(&current, outer, kSentParts);
    return lResult;
}

} // namespace afx

namespace {

// A window whose object this thread has not looked up since the map last changed.
[[gnu::noinline]] LRESULT WndProcOfSearched(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = hWnd ? afx::WndMap().LookupPermanent(hWnd) : nullptr;
    // The object may have let go of the handle or hold another one by now; such a message gets the
    // system's default handling.
    if (!pWnd || pWnd->m_hWnd != hWnd)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return afx::CallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

} // namespace

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    // Lets a sender recognise a window that is run by this procedure; no object is needed for the
    // answer.
    if (nMsg == WM_QUERYAFXWNDPROC)
        return 1;
    // Every call below is the last: the usual way through keeps nothing of its own.
    CWnd* pWnd = nullptr;
    // FindKept answers from what this thread has looked up already. It can succeed and still give
    // null, which is why pWnd is tested again below.
    if (!hWnd || !afx::HandleMap<HWND, CWnd>::FindKept(hWnd, &pWnd)) [[unlikely]]
        return WndProcOfSearched(hWnd, nMsg, wParam, lParam);
    if (!pWnd || pWnd->m_hWnd != hWnd)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return afx::CallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    // DefWindowProc runs only for messages that no handler took, so a handler that wants the
    // default action has to call it or Default.
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    WNDPROC super = *GetSuperWndProcAddr();
    // A subclassed control passes the message on to its earlier procedure. If that were
    // AfxWndProc, the message would come straight back here without end.
    if (super && super != &AfxWndProc)
        return ::CallWindowProcA(super, m_hWnd, nMsg, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, nMsg, wParam, lParam);
}

// Repeats the message as it was received, so changes a handler makes to its own copies of the
// parameters have no effect.
LRESULT CWnd::Default() {
    const MSG& msg = afx::State().lastSentMsg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        if (pResult)
            *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        const NMHDR* pNMHDR = reinterpret_cast<const NMHDR*>(lParam);
        // OnNotify uses the header and the sender's handle without testing them, so both are
        // checked here.
        if (!pNMHDR || !pNMHDR->hwndFrom || !OnNotify(wParam, lParam, &lResult))
            return FALSE;
        if (pResult)
            *pResult = lResult;
        return TRUE;
    }

    const AFX_MSGMAP* map = GetMessageMap();
    AFX_MSGCALL call{message, wParam, lParam, 0, nullptr};
    const AFX_MSGMAP_ENTRY* entry = FindWndEntry(map, message);
    // Lives outside the block below because call holds its address until the handler has returned.
    AFX_CTLCOLOR ctl{};
    if (!entry && message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // The colour messages of all kinds reach ON_WM_CTLCOLOR with their kind.
        entry = FindWndEntry(map, WM_CTLCOLOR);
        ctl.hWnd = reinterpret_cast<HWND>(lParam);
        ctl.hDC = reinterpret_cast<HDC>(wParam);
        // Turns the message into a kind counted from 0: WM_CTLCOLOREDIT, 0x0133, less 0x0132 gives
        // 1, which is CTLCOLOR_EDIT.
        ctl.nCtlType = message - WM_CTLCOLORMSGBOX;
        call = AFX_MSGCALL{WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), 0, nullptr};
    }
    if (!entry)
        return FALSE;
    lResult = entry->pfn(this, call);
    if (entry->nSig == AfxSig_reflect_h && lResult == 0)
        return FALSE; // no brush: the parent decides
    if (pResult)
        *pResult = lResult;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The id and the notification code share wParam: 0x03000065 is control 101 with code 0x0300,
    // EN_CHANGE. A null lParam means that no control sent the command.
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (!hWndCtrl) {
        // Menus and accelerators: a disabled command is not carried out.
        if (nID == 0)
            return FALSE;
        return AfxRouteMenuCommand(nID, [this](UINT id, int code, void* extra) {
            return OnCmdMsg(id, code, extra, nullptr);
        });
    }
    // Notifications are not delivered while UpdateData runs.
    if (afx::State().hLockoutNotifyWindow == m_hWnd)
        return TRUE;
    // The control itself has the first say.
    if (ReflectLastMsg(hWndCtrl))
        return TRUE;
    // This test follows the reflection, so a control without an id can still handle its own
    // notification but is not routed further.
    if (nID == 0)
        return FALSE;
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = pNMHDR->hwndFrom;
    UINT nID = static_cast<UINT>(::GetDlgCtrlID(hWndCtrl));
    int nCode = static_cast<int>(pNMHDR->code);
    if (afx::State().hLockoutNotifyWindow == m_hWnd)
        return TRUE;
    if (ReflectLastMsg(hWndCtrl, pResult))
        return TRUE;
    // Carries pResult along with the header, so that a handler reached through OnCmdMsg can set
    // the value the sender receives.
    AFX_NOTIFY notify{pResult, pNMHDR};
    // The code goes in the low word and WM_NOTIFY in the high word: NM_CLICK, -2, becomes
    // 0x004EFFFE. The high word keeps such codes apart from those of WM_COMMAND.
    return OnCmdMsg(nID, MAKELONG(nCode, WM_NOTIFY), &notify, nullptr);
}

// Works only while the parent is handling the message, since the message is taken from lastSentMsg
// and not passed in. Controls without a permanent object decline at once.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild);
    if (!pWnd)
        return FALSE;
    return pWnd->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
    const MSG& msg = afx::State().lastSentMsg;
    return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT localResult = 0;
    // OnCommand reflects without a result pointer, so a local one stands in and the cases below
    // can write through it.
    if (!pResult)
        pResult = &localResult;
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        // The offset by WM_REFLECT_BASE keeps a control's handlers for its own notifications apart
        // from those for messages its children send. The qualified call goes past any override of
        // OnWndMsg.
        return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND: {
        int nCode = HIWORD(wParam);
        if (CCmdTarget::OnCmdMsg(0, MAKELONG(nCode, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        if (!pNMHDR)
            return FALSE;
        AFX_NOTIFY notify{pResult, pNMHDR};
        return CCmdTarget::OnCmdMsg(0, MAKELONG(static_cast<int>(pNMHDR->code), WM_REFLECT_BASE + WM_NOTIFY),
                                    &notify, nullptr);
    }
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            AFX_CTLCOLOR ctl{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
            *pResult = 0;
            BOOL handled =
                CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), pResult);
            // A zero brush counts as not handled, so the parent still gets to choose the colours.
            return handled && *pResult != 0;
        }
        return FALSE;
    }
}

// Offers the message to each object from the target window up to hWndStop, and stops as soon as
// one of them consumes it.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd)) {
            if (pWnd->PreTranslateMessage(pMsg))
                return TRUE;
        }
        // Tested after the call, so hWndStop itself still sees the message.
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------

BOOL CWnd::ContinueModal() {
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

void CWnd::EndModalLoop(int nResult) {
    // Stored before the flag is cleared, because RunModalLoop returns this value once it sees the
    // flag gone.
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        // Wakes the loop when it waits for a message.
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    }
}

// Returns the result given to EndModalLoop, or -1 if the window went away or the application is
// quitting.
int CWnd::RunModalLoop(DWORD dwFlags) {
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    // The first showing can wait until the queue is empty, so that the dialog appears once it is
    // set up; a window already visible needs no such step.
    BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND hWndParent = ::GetParent(m_hWnd);
    // Kept apart from the object, as m_hWnd cannot be read once the object is gone.
    HWND hWndSelf = m_hWnd;
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    MSG msg{};
    CWinThread* thread = AfxGetThread();

    for (;;) {
        // Idle work while nothing is waiting.
        while (bIdle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (bShowIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            // The parent hears of idling only on the first pass of an idle period, while
            // lIdleCount is 0.
            if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent && lIdleCount == 0)
                ::SendMessageA(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
            // The count rises with each pass, and a zero answer to WM_KICKIDLE means there is no
            // more idle work, so the loop goes on to wait for a message.
            if ((dwFlags & MLF_NOKICKIDLE) ||
                !::SendMessageA(hWndSelf, WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++))
                bIdle = FALSE;
            if (!::IsWindow(hWndSelf) || CWnd::FromHandlePermanent(hWndSelf) != this)
                return -1;
            if (!ContinueModal())
                goto ExitModal;
        }
        // Messages while there are any.
        do {
            if (!AfxPumpMessage()) {
                // The pump has taken WM_QUIT from the queue; it is posted again so that the outer
                // loops end as well.
                AfxPostQuitMessage(0);
                m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
                return -1;
            }
            const MSG& pumped = thread ? thread->m_msgCur : afx::State().msgCur;
            if (bShowIdle && (pumped.message == 0x118 || pumped.message == WM_SYSKEYDOWN)) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            // The window went away during the loop: its object may be gone too (a dialog that
            // deletes itself), so it is not touched again.
            if (!::IsWindow(hWndSelf) || CWnd::FromHandlePermanent(hWndSelf) != this)
                return -1;
            if (!ContinueModal())
                goto ExitModal;
            // A message that counts as activity starts a new idle period from 0. Those the thread
            // does not count, such as repeated mouse moves at one spot, leave the idle state
            // alone.
            if (!thread || thread->IsIdleMessage(const_cast<MSG*>(&pumped))) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }

ExitModal:
    // Both flags are cleared so that the object can run a modal loop again later.
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

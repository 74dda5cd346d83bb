// CCmdTarget: command lookup through the message maps; CCmdUI: enabling, checking and naming
// menu items and controls.
#include "win_internal.h"

#include <typeinfo>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

namespace {

// One kept command lookup: the object's class (its lowest bit set for an update), the message, code
// and id in one word, and the entry found (null: the class's maps hold none).
struct CommandLookup {
    uintptr_t map = 0;
    uint64_t key = 0;
    const AFX_MSGMAP_ENTRY* entry = nullptr;
};
constexpr unsigned kCommandLookupBits = 9;
thread_local CommandLookup t_commandLookups[1u << kCommandLookupBits];

CommandLookup& LookupSlot(uintptr_t map, uint64_t key) {
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
    const uint64_t h = (key ^ (map * kMix)) * kMix;
    return t_commandLookups[h >> (64 - kCommandLookupBits)];
}

// The first lookup of a command for a class walks its maps; kept apart so that the way through
// the kept answers stays short.
[[gnu::noinline]] const AFX_MSGMAP_ENTRY* SearchCommand(const AFX_MSGMAP* map, UINT nMsg, UINT code, UINT nID,
                                                         CommandLookup& kept, uintptr_t tag, uint64_t key) {
    const AFX_MSGMAP_ENTRY* entry = nullptr;
    for (; map && map->pfnGetBaseMap; map = map->pfnGetBaseMap()) {
        entry = AfxFindMessageEntry(map->lpEntries, nMsg, code, nID);
        if (entry)
            break;
    }
    kept = CommandLookup{tag, key, entry};
    return entry;
}

} // namespace

const AFX_MSGMAP_ENTRY* AFXAPI AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode,
                                                   UINT nID) {
    for (; lpEntry && lpEntry->nSig != AfxSig_end; ++lpEntry) {
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID &&
            nID <= lpEntry->nLastID)
            return lpEntry;
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The message number travels in the high word of nCode (WM_NOTIFY, reflected messages).
    UINT nMsg = 0;
    UINT code = static_cast<UINT>(nCode);
    if (nCode != CN_UPDATE_COMMAND_UI) {
        nMsg = HIWORD(code);
        code = LOWORD(code);
    }
    if (nMsg == 0)
        nMsg = WM_COMMAND;

    const AFX_MSGMAP_ENTRY* entry = nullptr;
    // Message maps are fixed at compile time: what a class's maps hold for a command is looked up
    // once per thread and kept (a command goes through several targets' maps on its way). Every
    // class's map is its message-map declaration's static table, so the object's class names the
    // maps without asking for them.
    static_assert(alignof(std::type_info) >= 2, "the lowest bit of the class tells an update");
    const uintptr_t tag =
        reinterpret_cast<uintptr_t>(&typeid(*this)) | (nCode == CN_UPDATE_COMMAND_UI ? 1u : 0u);
    const uint64_t key = (uint64_t(nID) << 32) | (uint64_t(nMsg & 0xFFFFu) << 16) | (code & 0xFFFFu);
    CommandLookup& kept = LookupSlot(tag, key);
    if (kept.map == tag && kept.key == key) [[likely]]
        entry = kept.entry;
    else
        entry = SearchCommand(GetMessageMap(), nMsg, code, nID, kept, tag, key);
    if (!entry)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = entry->pfn;
        return TRUE;
    }
    AFX_MSGCALL call{nMsg, 0, 0, nID, pExtra};
    return entry->pfn(this, call) != 0;
}

void CCmdTarget::BeginWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
    else
        ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
    else
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(0);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The next control after pCtl (in z-order, wrapping) that can take the focus.
HWND NextFocusableSibling(HWND hCtl) {
    HWND hParent = ::GetParent(hCtl);
    if (!hParent)
        return nullptr;
    HWND h = hCtl;
    for (;;) {
        h = ::GetWindow(h, GW_HWNDNEXT);
        if (!h)
            h = ::GetWindow(hParent, GW_CHILD);
        if (!h || h == hCtl)
            return nullptr;
        LONG style = ::GetWindowLongA(h, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            return h;
    }
}

} // namespace

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu) {
        // Popups are not changed through the item that opens them.
        if (m_pSubMenu)
            return;
        if (m_nIndex >= m_nIndexMax)
            return;
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther && m_pOther->m_hWnd) {
        // A control losing its enabled state hands the focus on first.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            if (HWND next = NextFocusableSibling(m_pOther->m_hWnd))
                ::SetFocus(next);
        }
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu) {
        if (m_pSubMenu || m_nIndex >= m_nIndexMax)
            return;
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther && m_pOther->m_hWnd) {
        // Only buttons (and controls that answer like them) can be checked.
        if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)
            m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
    }
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    if (m_pMenu) {
        if (m_pSubMenu || m_nIndex >= m_nIndexMax)
            return;
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        state &= ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP | 0xFF00u);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    } else if (m_pOther && m_pOther->m_hWnd) {
        // Unchanged text is not set again (no flicker).
        CString current;
        m_pOther->GetWindowText(current);
        if (current != (lpszText ? lpszText : ""))
            m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (!pTarget || m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE; // not a command
    m_bEnableChanged = FALSE;
    BOOL result = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(hasHandler);
    }
    return result;
}

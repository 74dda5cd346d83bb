// CCmdTarget: command lookup through the message maps; CCmdUI: enabling, checking and naming
// menu items and controls.
#include "win_internal.h"

#include <afxcmdroute.h>

#include <algorithm>
#include <typeinfo>
#include <vector>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace afx {
std::atomic<uint64_t> g_commandRouteGeneration{1};
}

void AfxCommandRouteChanged() {
    afx::g_commandRouteGeneration.fetch_add(1, std::memory_order_acq_rel);
}

namespace {

struct OwnCommandIds {
    const std::type_info* type;
    AFX_OWNCOMMANDIDS answers;
};
// A few classes declare: a short list, read while a router resolves a way (kept to the end of the
// process: a command may still be routed while statics are destroyed).
std::vector<OwnCommandIds>& DeclaredOwnCommandIds() {
    static auto* declared = new std::vector<OwnCommandIds>;
    return *declared;
}
unsigned g_ownCommandIdsDeclarations = 1;

} // namespace

void AfxDeclareOwnCommandIds(const std::type_info& type, AFX_OWNCOMMANDIDS answers) {
    std::vector<OwnCommandIds>& declared = DeclaredOwnCommandIds();
    auto it = std::find_if(declared.begin(), declared.end(), [&](const OwnCommandIds& d) { return *d.type == type; });
    if (it == declared.end()) {
        if (answers)
            declared.push_back({&type, answers});
    } else if (answers) {
        it->answers = answers;
    } else {
        declared.erase(it);
    }
    if (++g_ownCommandIdsDeclarations == 0)
        g_ownCommandIdsDeclarations = 1;
    AfxCommandRouteChanged();
}

AFX_OWNCOMMANDIDS AfxOwnCommandIdsOf(const std::type_info& type) {
    for (const OwnCommandIds& d : DeclaredOwnCommandIds())
        if (*d.type == type)
            return d.answers;
    return nullptr;
}

unsigned AfxOwnCommandIdsDeclarations() {
    return g_ownCommandIdsDeclarations;
}

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

namespace {

// One kept command lookup: the object's class, the message, code and id in one word, and the
// entries found (null: the class's maps hold none). A command (WM_COMMAND, code 0) keeps its
// update entry beside its command entry, so that the enabled check and the command of one id
// share one lookup; any other message and code keeps its one entry as `command`.
struct CommandLookup {
    uintptr_t type = 0;
    uint64_t key = 0;
    AFX_CMDENTRIES entries{nullptr, nullptr};
};
constexpr unsigned kCommandLookupBits = 9;
thread_local CommandLookup t_commandLookups[1u << kCommandLookupBits];

constexpr uint64_t CommandKey(UINT nID, UINT nMsg, UINT code) {
    return (uint64_t(nID) << 32) | (uint64_t(nMsg & 0xFFFFu) << 16) | (code & 0xFFFFu);
}

// The id's bits reach the slot through the product's high half; the class's through its own
// address, which is known only after a load: its part of the index is the shortest.
CommandLookup& LookupSlot(uintptr_t type, uint64_t key) {
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
    const uint64_t h = ((key * kMix) >> 32) ^ (type >> 3);
    return t_commandLookups[h & ((1u << kCommandLookupBits) - 1)];
}

// The first lookup of a command for a class walks its maps; kept apart so that the way through
// the kept answers stays short. A command's update entry is looked for in the same walk.
[[gnu::noinline]] const AFX_CMDENTRIES& SearchCommand(const AFX_MSGMAP* map, UINT nMsg, UINT code, UINT nID,
                                                       CommandLookup& kept, uintptr_t type, uint64_t key) {
    const bool command = nMsg == WM_COMMAND && code == CN_COMMAND;
    AFX_CMDENTRIES found{nullptr, nullptr};
    for (; map && map->pfnGetBaseMap; map = map->pfnGetBaseMap()) {
        if (!found.command)
            found.command = AfxFindMessageEntry(map->lpEntries, nMsg, code, nID);
        if (command && !found.update)
            found.update =
                AfxFindMessageEntry(map->lpEntries, WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), nID);
        if (found.command && (found.update || !command))
            break;
    }
    kept = CommandLookup{type, key, found};
    return kept.entries;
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

// Message maps are fixed at compile time: what a class's maps hold for a command is looked up
// once per thread and kept (a command goes through several targets' maps on its way). Every
// class's map is its message-map declaration's static table, so the object's class names the
// maps without asking for them.
inline const AFX_CMDENTRIES& CCmdTarget::LookupEntries(UINT nID, UINT nMsg, UINT code) const {
    const uintptr_t type = reinterpret_cast<uintptr_t>(&typeid(*this));
    const uint64_t key = CommandKey(nID, nMsg, code);
    CommandLookup& kept = LookupSlot(type, key);
    if (kept.type == type && kept.key == key) [[likely]]
        return kept.entries;
    return SearchCommand(GetMessageMap(), nMsg, code, nID, kept, type, key);
}

AFX_CMDENTRIES CCmdTarget::FindCommandEntries(UINT nID) const {
    return LookupEntries(nID, WM_COMMAND, CN_COMMAND);
}

inline BOOL CCmdTarget::CallEntry(const AFX_MSGMAP_ENTRY* entry, UINT nID, void* pExtra,
                                 AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (!entry)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = entry->pfn;
        return TRUE;
    }
    // The entry's message is the one asked for (WM_COMMAND for commands and updates).
    AFX_MSGCALL call{entry->nMessage, 0, 0, nID, pExtra};
    return entry->pfn(this, call) != 0;
}

BOOL CCmdTarget::DispatchCommandEntry(const AFX_MSGMAP_ENTRY* entry, UINT nID, void* pExtra,
                                      AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CallEntry(entry, nID, pExtra, pHandlerInfo);
}

namespace {

// The call of an entry found, kept out of OnCmdMsg: most targets a command passes hold no entry
// of it, and answer without a frame of their own.
[[gnu::noinline]] BOOL CallFoundEntry(CCmdTarget* target, const AFX_MSGMAP_ENTRY* entry, UINT nID,
                                      void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return target->DispatchCommandEntry(entry, nID, pExtra, pHandlerInfo);
}

// The message and code whose entries answer nCode: the message number travels in its high word
// (WM_NOTIFY, reflected messages); an update is WM_COMMAND's, kept beside the command of its id.
constexpr uint64_t KeyOfCode(UINT nID, int nCode) {
    if (nCode == CN_UPDATE_COMMAND_UI)
        return CommandKey(nID, WM_COMMAND, CN_COMMAND);
    const UINT nMsg = HIWORD(static_cast<UINT>(nCode));
    return CommandKey(nID, nMsg == 0 ? WM_COMMAND : nMsg, LOWORD(static_cast<UINT>(nCode)));
}

} // namespace

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The way through a kept answer calls nothing but the entry found; the first lookup of a
    // class's id is made apart.
    const uintptr_t type = reinterpret_cast<uintptr_t>(&typeid(*this));
    const uint64_t key = KeyOfCode(nID, nCode);
    const CommandLookup& kept = LookupSlot(type, key);
    if (kept.type != type || kept.key != key) [[unlikely]] {
        constexpr auto searched = [](CCmdTarget * target, UINT nID, int nCode, void* pExtra,
                                     AFX_CMDHANDLERINFO* pHandlerInfo) __attribute__((noinline))
                                      ->BOOL {
            const uint64_t key = KeyOfCode(nID, nCode);
            const AFX_CMDENTRIES& entries =
                target->LookupEntries(nID, UINT(key >> 16) & 0xFFFFu, UINT(key) & 0xFFFFu);
            return target->CallEntry(nCode == CN_UPDATE_COMMAND_UI ? entries.update : entries.command, nID,
                                     pExtra, pHandlerInfo);
        };
        return searched(this, nID, nCode, pExtra, pHandlerInfo);
    }
    const AFX_MSGMAP_ENTRY* entry =
        nCode == CN_UPDATE_COMMAND_UI ? kept.entries.update : kept.entries.command;
    if (!entry)
        return FALSE;
    return CallFoundEntry(this, entry, nID, pExtra, pHandlerInfo);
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

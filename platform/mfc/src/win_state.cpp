// The framework's per-thread state, the handle maps and the temporary objects.
#include "win_internal.h"

namespace afx {

HandleMap<HDC, CDC>& DCMap() {
    static HandleMap<HDC, CDC> map;
    return map;
}
HandleMap<HGDIOBJ, CGdiObject>& GdiMap() {
    static HandleMap<HGDIOBJ, CGdiObject> map;
    return map;
}
HandleMap<HMENU, CMenu>& MenuMap() {
    static HandleMap<HMENU, CMenu> map;
    return map;
}

// A plain pointer: it stays readable while other thread objects are torn down (an application
// object destroyed at exit may still ask for the state; it then gets a fresh one).
constinit thread_local ThreadState* t_state = nullptr;

namespace {

struct StateOwner {
    ~StateOwner() {
        ThreadState* state = t_state;
        t_state = nullptr;
        delete state;
    }
};
thread_local StateOwner t_owner;

} // namespace

ThreadState::ThreadState() = default;

ThreadState::~ThreadState() {
    DeleteTemps();
    if (hHookCbt)
        ::UnhookWindowsHookEx(hHookCbt);
}

void ThreadState::DeleteTemps() {
    // Deleting may not touch the handles: each object lets go of its handle first.
    auto wnds = std::move(tempWnd);
    tempWnd.clear();
    for (auto& [key, wnd] : wnds) {
        wnd->m_hWnd = nullptr;
        delete wnd;
    }
    auto dcs = std::move(tempDC);
    tempDC.clear();
    for (auto& [key, dc] : dcs) {
        dc->m_hDC = nullptr;
        dc->m_hAttribDC = nullptr;
        delete dc;
    }
    auto gdis = std::move(tempGdi);
    tempGdi.clear();
    for (auto& [key, obj] : gdis) {
        obj->m_hObject = nullptr;
        delete obj;
    }
    auto menus = std::move(tempMenu);
    tempMenu.clear();
    for (auto& [key, menu] : menus) {
        menu->m_hMenu = nullptr;
        delete menu;
    }
    auto others = std::move(tempOther);
    tempOther.clear();
    for (TempObject& t : others)
        t.release(t.object);
}

ThreadState& NewState() {
    if (!t_state) {
        (void)&t_owner; // makes sure the owner exists on this thread
        t_state = new ThreadState;
    }
    return *t_state;
}

CString LoadResString(UINT id) {
    CString text;
    if (!text.LoadString(id))
        text.Empty();
    return text;
}

} // namespace afx

void AFXAPI AfxLockTempMaps() {
    afx::State().tempMapLock++;
}

BOOL AFXAPI AfxUnlockTempMaps(BOOL bDeleteTemps) {
    afx::ThreadState& st = afx::State();
    if (st.tempMapLock > 0)
        st.tempMapLock--;
    if (st.tempMapLock != 0)
        return FALSE;
    if (bDeleteTemps)
        st.DeleteTemps();
    return TRUE;
}

const MSG* AFXAPI AfxGetCurrentMessage() {
    return &afx::State().lastSentMsg;
}

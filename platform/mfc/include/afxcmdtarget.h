// CCmdTarget, the base of everything that takes commands (windows, documents, the application),
// and CCmdUI, the request to enable, check or name a command's menu item or control.
#pragma once

#include "afx.h"
#include "afxmsgmap.h"

#include <type_traits>
#include <typeinfo>

class CCmdUI;
class CMenu;
class CWnd;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Looks the command up in this object's message map (and its bases') and calls the handler.
    // nCode: CN_COMMAND, CN_UPDATE_COMMAND_UI (pExtra the CCmdUI), a control code, or
    // MAKELONG(code, WM_NOTIFY) with an AFX_NOTIFY as pExtra. With pHandlerInfo the handler is
    // only looked up. TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The update and the command entry of a command id in this object's maps (and their bases'),
    // answered by one lookup: a route that offers both to the same object asks once.
    AFX_CMDENTRIES FindCommandEntries(UINT nID) const;
    // What OnCmdMsg does with an entry of this object's maps for the command: calls it (pExtra the
    // CCmdUI of an update) or, with pHandlerInfo, only names it. FALSE without an entry.
    BOOL DispatchCommandEntry(const AFX_MSGMAP_ENTRY* entry, UINT nID, void* pExtra,
                              AFX_CMDHANDLERINFO* pHandlerInfo);

    // The wait cursor while the object is busy.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const AFX_MSGMAP* PASCAL GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

private:
    // The kept entries of the id for the message and code (a command's with its update entry).
    const AFX_CMDENTRIES& LookupEntries(UINT nID, UINT nMsg, UINT code) const;
    BOOL CallEntry(const AFX_MSGMAP_ENTRY* entry, UINT nID, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
};

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0; // menu item or other index

    // For a menu item: the menu and, when the item opens a submenu, that submenu.
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    // For a control: its window.
    CWnd* m_pOther = nullptr;

    // Set by Enable (and by derived classes that count the request as answered).
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;           // last + 1 of a menu walk
    CMenu* m_pParentMenu = nullptr; // the menu of a popup when updating the popup's own item

    virtual void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    // Lets the request go on to the next command target after this handler.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks the target for the update; with bDisableIfNoHndler an item without an update
    // handler is enabled exactly when a command handler exists. TRUE when a handler answered.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// The state a menu or key command is asked for before it runs: enabled unless a handler says
// otherwise; checks and texts have no menu item to go to.
class CCommandEnabledUI : public CCmdUI {
public:
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};

// A command of a menu or a key (nID not 0): route(nID, nCode, pExtra), what OnCmdMsg does, is
// asked for its update first, and a command found disabled is not carried out (it counts as
// handled). The route is not asked again after the command, whose handler may destroy its target.
template <class Route>
BOOL AfxRouteMenuCommand(UINT nID, Route&& route) {
    CCommandEnabledUI state;
    state.m_nID = nID;
    route(nID, CN_UPDATE_COMMAND_UI, &state);
    if (!state.m_bEnabled)
        return TRUE;
    return route(nID, CN_COMMAND, nullptr);
}

// Whether the target answers OnCmdMsg by its message maps alone, CCmdTarget's own way: it is a T
// (exactly: a class derived from T may have its own), and neither T nor any class between it and
// CCmdTarget has an OnCmdMsg of its own. Then its maps (FindCommandEntries) are all it answers
// with, and a route may ask them without the call.
template <class T>
bool AfxRoutesByMapsOnly(const CCmdTarget* target) {
    using MapsOnly = BOOL (CCmdTarget::*)(UINT, int, void*, AFX_CMDHANDLERINFO*);
    if constexpr (!std::is_same_v<decltype(&T::OnCmdMsg), MapsOnly>)
        return false;
    else
        return target && typeid(*target) == typeid(T);
}

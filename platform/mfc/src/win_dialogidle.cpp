// Idle-time command updates for the controls of plain dialogs. The entries keep window handles,
// not objects, so a dialog or control that is gone is dropped instead of followed.
#include "win_internal.h"

#include <afxdialog.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct IdleControl {
    HWND dialog;
    HWND control;
};

std::vector<IdleControl>& Entries() {
    thread_local std::vector<IdleControl> entries;
    return entries;
}

} // namespace

void AfxAddIdleUpdateControl(CWnd* pDialog, CWnd* pControl) {
    if (!pDialog || !pControl || !pDialog->m_hWnd || !pControl->m_hWnd)
        return;
    auto& entries = Entries();
    for (const IdleControl& e : entries)
        if (e.dialog == pDialog->m_hWnd && e.control == pControl->m_hWnd)
            return;
    entries.push_back({pDialog->m_hWnd, pControl->m_hWnd});
}

void AfxRunIdleUpdateControls() {
    auto& entries = Entries();
    std::erase_if(entries, [](const IdleControl& e) {
        return !::IsWindow(e.dialog) || !::IsWindow(e.control) || !CWnd::FromHandlePermanent(e.dialog);
    });
    // A handler may add entries or close its dialog: walk a copy and look each dialog up again.
    std::vector<IdleControl> pass = entries;
    CWnd wndTemp; // a stand-in for controls that have no object of their own
    for (const IdleControl& e : pass) {
        CWnd* dialog = CWnd::FromHandlePermanent(e.dialog);
        if (!dialog || !::IsWindow(e.control))
            continue;
        CCmdUI state;
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(e.control));
        CWnd* control = CWnd::FromHandlePermanent(e.control);
        if (!control) {
            wndTemp.m_hWnd = e.control;
            control = &wndTemp;
        }
        state.m_pOther = control;
        state.DoUpdate(dialog, FALSE);
    }
    wndTemp.m_hWnd = nullptr;
}

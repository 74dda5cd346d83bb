// The skinned tab control: the system tab control, whose tabs can be skinned buttons (one per
// tab, checked while its tab is current). With skinned buttons the control paints no tabs of its
// own: it fills its area and lets its listeners paint it (the tabbed dialogs draw their frame
// so). A click on a button selects its tab with the system control's notifications
// (TCN_SELCHANGING, which the parent may refuse, then TCN_SELCHANGE).
#pragma once

#include "WOXListener.h"
#include "WOXUniButton.h"

#include <afxcmn.h>

#include <memory>
#include <vector>

struct WOXUniButtonTemplate;

class CWOX_TabCtrlListener : public CWOX_Listener {
public:
    // The tab area is painted: the listener draws into the DC within the control's rectangle.
    virtual void OnPaintTabArea(const CWOX_Sender& /*sender*/, CDC* /*dc*/, const CRect& /*rect*/) {}
};

class CWOX_TabCtrlListenerAccu : public CWOX_ListenerAccu {
public:
    void FirePaintTabArea(const CWOX_Sender& sender, CDC* dc, const CRect& rect);
};

class CWOX_TabCtrl : public CTabCtrl, public CWOX_UniButtonListener {
    DECLARE_DYNAMIC(CWOX_TabCtrl)
public:
    // Option bits: tabs are skinned buttons; a button shows its tab's text.
    enum : DWORD { kOptSkinnedButtons = 0x1, kOptButtonShowsText = 0x4 };

    CWOX_TabCtrl();
    ~CWOX_TabCtrl() override;

    void SetTabOptions(DWORD options);
    DWORD GetTabOptions() const { return m_dwOptions; }
    // Inserts a tab; answers its index, -1 on failure.
    int InsertTab(int index, const char* text);
    // Makes the skinned button of a tab from a button template (null: the button's own look),
    // placed over the tab; answers null for an index without tab or when the window fails.
    CWOX_UniButton* CreateTabButton(int index, UINT controlId, const WOXUniButtonTemplate* record);
    CWOX_UniButton* GetTabButton(int index) const;
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    // Selects silently, as the system control does, and checks the tab's button alone.
    int SetCurSel(int index);

    CWOX_TabCtrlListenerAccu& GetListeners() { return m_listeners; }

    // ---- button listener ----
    void OnLButtonUp(const CWOX_Sender& sender, UINT flags, CPoint point) override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CheckButtons();
    void PlaceButtons();
    void SelectByUser(int index);

    DWORD m_dwOptions = 0;
    std::vector<std::unique_ptr<CWOX_UniButton>> m_buttons; // by tab index, null without button
    CWOX_TabCtrlListenerAccu m_listeners;
};

// Registers "CWOX_TabCtrl" with the control factory.
void RegisterTabControlFactory();

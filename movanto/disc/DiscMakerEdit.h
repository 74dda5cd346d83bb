// The disc edit tab: the host window the disc-maker component draws its editing surface into,
// a member of the main-screen layout as window "DiscMaker". It reports every move of its client
// area to the component.
#pragma once

#include "layout/LayoutWnd.h"

#include <afxwin.h>

#define IDD_DISCMAKER_EDIT 982

class CDiscMakerEdit : public CWnd {
public:
    // Creates the window in the parent (the main frame's client, or none).
    BOOL CreateTab(CWnd* parent);
    // The client origin in screen coordinates and its change since the last report go to the
    // component; the first report counts from (-1, -1).
    void NotifyEditTabMoved();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_lastX = -1;
    int m_lastY = -1;
};

class CDiscMakerEditLayoutWnd : public CLayoutWndTmpl<CDiscMakerEdit, CDiscMakerLayoutWindowBase> {};

// The program's one edit tab.
CDiscMakerEditLayoutWnd& GetDiscMakerEditWindow();
